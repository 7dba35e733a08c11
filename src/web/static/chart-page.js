'use strict';

// A datetime-local input's text of a time: "yyyy-MM-ddTHH:mm", local time.
function inputTime(time) {
  const two = n => String(n).padStart(2, '0');
  return time.getFullYear() + '-' + two(time.getMonth() + 1) + '-' + two(time.getDate()) + 'T' +
         two(time.getHours()) + ':' + two(time.getMinutes());
}

// The points of a quantity's limit as a line per period, broken between periods.
function limitLine(limits, key) {
  const points = [];
  for (const period of limits) {
    if (typeof period[key] !== 'number') continue;
    points.push({x: period.from, y: period[key]}, {x: period.to, y: period[key]}, {x: period.to, y: null});
  }
  return points;
}

function readingLine(chart, key) {
  return chart.when.map((when, i) => ({x: when, y: chart[key][i]}));
}

let shown = null;

function draw(chart) {
  const limitSet = (label, key, colour, axis) => ({
    label, data: limitLine(chart.limits, key), borderColor: colour, backgroundColor: colour, borderDash: [6, 4],
    borderWidth: 1.5,
    pointRadius: 0, yAxisID: axis, spanGaps: false,
  });
  const datasets = [
    {label: 'Temperature (°C)', data: readingLine(chart, 'temperature'), borderColor: '#c0392b',
     backgroundColor: '#c0392b', pointRadius: 0, borderWidth: 1.5, yAxisID: 'temperature', spanGaps: false},
    {label: 'Humidity (%)', data: readingLine(chart, 'humidity'), borderColor: '#2471a3', backgroundColor: '#2471a3',
     pointRadius: 0, borderWidth: 1.5, yAxisID: 'humidity', spanGaps: false},
    limitSet('Temperature low limit', 'temperatureLow', '#e67e22', 'temperature'),
    limitSet('Temperature high limit', 'temperatureHigh', '#922b21', 'temperature'),
    limitSet('Humidity low limit', 'humidityLow', '#5dade2', 'humidity'),
    limitSet('Humidity high limit', 'humidityHigh', '#1a5276', 'humidity'),
  ];
  if (shown) shown.destroy();
  shown = new Chart(document.getElementById('chart'), {
    type: 'line',
    data: {datasets},
    options: {
      animation: false,
      maintainAspectRatio: false,
      parsing: false,
      normalized: true,
      scales: {
        x: {type: 'linear', min: chart.from, max: chart.to,
            // Seconds only where the span is short enough to need them.
            ticks: {callback: value => Site.localTime(new Date(value)).slice(0, chart.to - chart.from < 7200000 ? 19 : 16),
                    maxRotation: 0,
                    maxTicksLimit: 8, includeBounds: false}},
        temperature: {type: 'linear', position: 'left', title: {display: true, text: '°C'}},
        humidity: {type: 'linear', position: 'right', title: {display: true, text: '%'}, grid: {drawOnChartArea: false}},
      },
      plugins: {tooltip: {callbacks: {title: items => Site.localTime(new Date(items[0].parsed.x))}}},
    },
  });
}

async function show(station, uid) {
  const range = new URLSearchParams({station, uid, from: document.getElementById('from').value,
                                     to: document.getElementById('to').value});
  document.getElementById('csv').href = '/api/csv?' + range;
  try {
    const chart = await Site.getJson('/api/chart?' + range);
    document.getElementById('rows').textContent = chart.rows + ' readings in this range.';
    draw(chart);
    document.getElementById('chart').dataset.points = String(chart.when.length);
    document.getElementById('chart').dataset.limitLines = String(
        shown.data.datasets.slice(2).filter(set => set.data.length > 0).length);
    Site.showProblem('');
  } catch (error) {
    Site.showProblem(error.message);
  }
}

document.addEventListener('DOMContentLoaded', () => {
  const params = new URLSearchParams(window.location.search);
  const station = params.get('station') || '';
  const uid = params.get('uid') || '';
  document.getElementById('heading').textContent =
      (params.get('name') || uid) + ' (' + uid + ') at ' + station;
  const now = new Date();
  document.getElementById('from').value = params.get('from') || inputTime(new Date(now - 24 * 3600 * 1000));
  document.getElementById('to').value = params.get('to') || inputTime(new Date(now.getTime() + 60 * 1000));
  document.getElementById('range').addEventListener('submit', event => {
    event.preventDefault();
    show(station, uid);
  });
  show(station, uid);
});
