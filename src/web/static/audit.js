'use strict';

document.addEventListener('DOMContentLoaded', () => {
  showList('/api/audit',
           [['time', 'Time'], ['station', 'Station'], ['login', 'Who'], ['program', 'Program'], ['what', 'What'],
            ['subject', 'Subject'], ['before', 'Before'], ['after', 'After']],
           500);
});
