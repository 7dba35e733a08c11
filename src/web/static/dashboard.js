'use strict';

// The dashboard reads the stations and tags again every few seconds.
const kRefreshMs = 10000;

function stationRow(station) {
  const row = Site.row([station.station, Site.localTime(station.lastContact), Site.duration(station.lagSeconds),
                        Site.duration(station.quietSeconds)],
                       station.silent ? 'silent' : '');
  row.dataset.station = station.station;
  return row;
}

function tagRow(tag) {
  const limits = tag.limits || {};
  const when = tag.date ? tag.date + ' ' + tag.time : 'no reading';
  const row = Site.row([tag.state, tag.station, tag.name, tag.uid, when, Site.number(tag.temperature, 1),
                        Site.number(tag.humidity, 1),
                        tag.limits ? Site.limits(limits.temperatureLow, limits.temperatureHigh) : 'not recorded',
                        tag.limits ? Site.limits(limits.humidityLow, limits.humidityHigh) : 'not recorded'],
                       tag.state.replace(' ', '-'));
  for (const cell of [row.cells[5], row.cells[6]]) cell.className = 'number';
  const link = Site.element('a', 'Chart');
  link.href = '/chart?' + new URLSearchParams({station: tag.station, uid: tag.uid, name: tag.name});
  const cell = Site.element('td');
  cell.append(link);
  row.append(cell);
  row.dataset.state = tag.state;
  return row;
}

async function refresh() {
  try {
    const dashboard = await Site.getJson('/api/dashboard');
    document.querySelector('#stations tbody').replaceChildren(...dashboard.stations.map(stationRow));
    document.querySelector('#tags tbody').replaceChildren(...dashboard.tags.map(tagRow));
    document.getElementById('silence-note').textContent =
        'Red: not heard for more than ' + Site.duration(dashboard.silenceSeconds) + '.';
    document.getElementById('updated').textContent = 'Updated ' + Site.localTime(new Date()).slice(11) + '.';
    Site.showProblem('');
  } catch (error) {
    Site.showProblem(error.message);
  }
}

document.addEventListener('DOMContentLoaded', () => {
  refresh();
  window.setInterval(refresh, kRefreshMs);
});
