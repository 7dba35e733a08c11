'use strict';

// The server sends a refused login back here with "?failed".
document.addEventListener('DOMContentLoaded', () => {
  if (new URLSearchParams(window.location.search).has('failed')) {
    const problem = document.getElementById('problem');
    problem.textContent = 'The central database refused this user and password, or cannot be reached.';
    problem.hidden = false;
  }
});
