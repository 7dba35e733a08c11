'use strict';

// A list page: its filters in the address (so a filtered list can be
// bookmarked), the rows from `api` newest first, `columns` as [key, title].
function showList(api, columns, limit) {
  const form = document.getElementById('filters');
  const params = new URLSearchParams(window.location.search);
  for (const name of ['tag', 'text']) document.getElementById(name).value = params.get(name) || '';

  const head = Site.element('tr');
  for (const [, title] of columns) head.append(Site.element('th', title));
  document.querySelector('#list thead').replaceChildren(head);

  Site.getJson('/api/dashboard').then(dashboard => {
    const select = document.getElementById('station');
    for (const station of dashboard.stations) {
      const option = Site.element('option', station.station);
      option.value = station.station;
      select.append(option);
    }
    select.value = params.get('station') || '';
  }).catch(error => Site.showProblem(error.message));

  form.addEventListener('submit', event => {
    event.preventDefault();
    const chosen = new URLSearchParams();
    for (const name of ['station', 'tag', 'text']) {
      const value = document.getElementById(name).value;
      if (value) chosen.set(name, value);
    }
    window.location.search = chosen.toString();
  });

  Site.getJson(api + '?' + params).then(rows => {
    const body = document.querySelector('#list tbody');
    body.replaceChildren(...rows.map(
        row => Site.row(columns.map(([key]) => (key === 'time' ? Site.localTime(row[key]) : row[key])))));
    document.getElementById('count').textContent =
        rows.length >= limit ? 'The newest ' + limit + ' rows; narrow the filter for older ones.'
                             : rows.length + ' rows.';
  }).catch(error => Site.showProblem(error.message));
}
