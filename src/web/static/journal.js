'use strict';

document.addEventListener('DOMContentLoaded', () => {
  showList('/api/journal',
           [['time', 'Time'], ['station', 'Station'], ['name', 'Tag'], ['uid', 'UID'], ['kind', 'Event'],
            ['quantity', 'Quantity'], ['bound', 'Bound'], ['value', 'Value'], ['limit', 'Limit'],
            ['operator', 'Operator'], ['detail', 'Detail'], ['comment', 'Comment']],
           500);
});
