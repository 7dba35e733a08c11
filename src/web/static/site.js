'use strict';

// What every page of the site shares. Text from the database only ever goes
// in as textContent, never as markup.
const Site = {
  element(tag, text, className) {
    const element = document.createElement(tag);
    if (text !== undefined && text !== null) element.textContent = String(text);
    if (className) element.className = className;
    return element;
  },

  // A table row of texts, each in a cell of its own.
  row(texts, className) {
    const row = Site.element('tr', null, className);
    for (const text of texts) row.append(Site.element('td', text));
    return row;
  },

  // The JSON of a data request; a lost session goes back to the login.
  async getJson(url) {
    const response = await fetch(url, {credentials: 'same-origin', cache: 'no-store'});
    if (response.status === 401) {
      window.location.assign('/login');
      throw new Error('The session has ended.');
    }
    const body = await response.json();
    if (!response.ok) throw new Error(body.error || response.statusText);
    return body;
  },

  showProblem(text) {
    const problem = document.getElementById('problem');
    problem.textContent = text || '';
    problem.hidden = !text;
  },

  number(value, digits) {
    return typeof value === 'number' ? value.toFixed(digits) : '';
  },

  // "low … high" of a pair of limits; a side without a limit shows a dash.
  limits(low, high) {
    if (low === null && high === null) return 'none';
    const side = value => (typeof value === 'number' ? String(value) : '–');
    return side(low) + ' … ' + side(high);
  },

  duration(seconds) {
    if (seconds < 90) return Math.round(seconds) + ' s';
    if (seconds < 5400) return Math.round(seconds / 60) + ' min';
    if (seconds < 172800) return (seconds / 3600).toFixed(1) + ' h';
    return (seconds / 86400).toFixed(1) + ' d';
  },

  // "yyyy-MM-dd HH:mm:ss" in the browser's time zone, as the readings show their times.
  localTime(iso) {
    const time = new Date(iso);
    if (isNaN(time)) return iso;
    const two = n => String(n).padStart(2, '0');
    return time.getFullYear() + '-' + two(time.getMonth() + 1) + '-' + two(time.getDate()) + ' ' +
           two(time.getHours()) + ':' + two(time.getMinutes()) + ':' + two(time.getSeconds());
  },
};
