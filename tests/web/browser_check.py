#!/usr/bin/python3
"""plova-web in a real browser: headless Chromium through its WebDriver.

Run by WebSiteTest against a plova-web on loopback and a central database
filled by two stations. What the site must show comes in the environment:
PLOVA_WEB_URL, PLOVA_WEB_USER, PLOVA_WEB_PASSWORD, PLOVA_WEB_XSS_NAME (a tag
name made of markup), PLOVA_WEB_CHART (station, UID, from and to of a chart,
tab-separated), PLOVA_WEB_ROWS (a file of that range's rows as the central
table holds them: date, time, temperature, humidity, tab-separated) and
PLOVA_WEB_SHOTS (a folder for screenshots, optional).
"""
import csv
import http.client
import os
import tempfile
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

URL = os.environ.get('PLOVA_WEB_URL', '')
USER = os.environ.get('PLOVA_WEB_USER', '')
PASSWORD = os.environ.get('PLOVA_WEB_PASSWORD', '')
XSS_NAME = os.environ.get('PLOVA_WEB_XSS_NAME', '')
SHOTS = os.environ.get('PLOVA_WEB_SHOTS', '')
CHART = os.environ.get('PLOVA_WEB_CHART', '').split('\t')
ROWS_FILE = os.environ.get('PLOVA_WEB_ROWS', '')
WAIT_SECONDS = 30


def plain_request(method, path, body=None, headers=None):
    """A request without a browser and without following redirects."""
    address = urllib.parse.urlsplit(URL)
    connection = http.client.HTTPConnection(address.hostname, address.port, timeout=WAIT_SECONDS)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    result = (response.status, dict(response.getheaders()), response.read())
    connection.close()
    return result


class Browser(unittest.TestCase):
    def setUp(self):
        self.downloads = tempfile.mkdtemp(prefix='plova-web-downloads-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                         '--window-size=1400,1000', '--user-data-dir=' + tempfile.mkdtemp(prefix='plova-web-profile-')):
            options.add_argument(argument)
        options.add_experimental_option('prefs', {'download.default_directory': self.downloads,
                                                  'download.prompt_for_download': False})
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': self.downloads})
        self.wait = WebDriverWait(self.driver, WAIT_SECONDS)

    def tearDown(self):
        # Whatever the page logged as an error (a refused script, a style
        # the policy blocked, a failed request) is a fault of the site.
        errors = [entry['message'] for entry in self.driver.get_log('browser') if entry['level'] == 'SEVERE'
                  and not getattr(self, 'expects_errors', False)]
        self.driver.quit()
        self.assertEqual(errors, [])

    def shoot(self, name):
        if SHOTS:
            self.driver.save_screenshot(os.path.join(SHOTS, name + '.png'))

    def log_in(self, password):
        self.driver.get(URL + '/login')
        self.driver.find_element(By.ID, 'user').send_keys(USER)
        self.driver.find_element(By.ID, 'password').send_keys(password)
        self.driver.find_element(By.ID, 'login').click()

    def rows_of(self, table):
        return [[cell.text for cell in row.find_elements(By.TAG_NAME, 'td')]
                for row in self.driver.find_elements(By.CSS_SELECTOR, '#%s tbody tr' % table)]

    def wait_for_rows(self, table, check):
        self.wait.until(lambda driver: check(self.rows_of(table)))
        return self.rows_of(table)

    def assert_no_alert(self):
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text

    def test_the_dashboard_shows_both_stations_an_alarm_and_markup_as_text(self):
        self.log_in(PASSWORD)
        self.wait.until(lambda driver: urllib.parse.urlsplit(driver.current_url).path == '/')
        stations = self.wait_for_rows('stations', lambda rows: len(rows) == 2)
        self.assertEqual([row[0] for row in stations], ['Room A', 'Room B'])
        tags = self.wait_for_rows('tags', lambda rows: len(rows) == 2)
        self.shoot('dashboard')
        # Alarms first; the markup tag is the one in alarm.
        self.assertEqual(tags[0][:3], ['alarm', 'Room A', XSS_NAME])
        self.assertEqual(tags[1][:2], ['normal', 'Room B'])
        self.assertEqual(tags[0][7:9], ['-30 … 2', 'none'])
        self.assertEqual(tags[1][7:9], ['0 … 30', '20 … 80'])
        self.assertEqual(self.driver.find_elements(By.TAG_NAME, 'img'), [])
        self.assert_no_alert()
        # The session cookie never reaches a script.
        self.assertNotIn('plova_session', self.driver.execute_script('return document.cookie'))

    def test_a_wrong_password_is_refused(self):
        self.expects_errors = True
        self.log_in(PASSWORD + 'x')
        self.wait.until(lambda driver: driver.find_element(By.ID, 'problem').is_displayed())
        self.assertEqual(urllib.parse.urlsplit(self.driver.current_url).path, '/login')
        self.assertIn('refused', self.driver.find_element(By.ID, 'problem').text)
        self.assertEqual(self.driver.get_cookies(), [])
        self.driver.get(URL + '/')
        self.assertEqual(urllib.parse.urlsplit(self.driver.current_url).path, '/login')

    def test_without_a_session_pages_go_to_the_login_and_data_is_refused(self):
        self.expects_errors = True
        for page in ('/', '/journal', '/audit', '/chart', '/static/dashboard.js', '/static/chart.js'):
            status, headers, _ = plain_request('GET', page)
            self.assertEqual((status, headers.get('Location')), (303, '/login'), page)
        for data in ('/api/dashboard', '/api/journal', '/api/audit', '/api/chart', '/api/csv'):
            status, _, _ = plain_request('GET', data)
            self.assertEqual(status, 401, data)
        status, _, _ = plain_request('GET', '/api/dashboard', headers={'Cookie': 'plova_session=made-up'})
        self.assertEqual(status, 401)
        status, _, _ = plain_request('POST', '/logout')
        self.assertEqual(status, 401)
        self.driver.get(URL + '/journal')
        self.assertEqual(urllib.parse.urlsplit(self.driver.current_url).path, '/login')

    def test_every_response_carries_the_content_policy(self):
        status, headers, _ = plain_request('GET', '/login')
        self.assertEqual(status, 200)
        self.assertIn("script-src 'self'", headers.get('Content-Security-Policy', ''))
        self.assertNotIn('unsafe', headers.get('Content-Security-Policy', ''))
        status, headers, _ = plain_request(
            'POST', '/login', body=urllib.parse.urlencode({'user': USER, 'password': PASSWORD}),
            headers={'Content-Type': 'application/x-www-form-urlencoded'})
        self.assertEqual((status, headers.get('Location')), (303, '/'))
        cookie = headers.get('Set-Cookie', '')
        for attribute in ('Secure', 'HttpOnly', 'SameSite=Strict', 'Path=/'):
            self.assertIn(attribute, cookie.split('; '))
        token = cookie.split(';')[0]
        self.assertGreaterEqual(len(token.split('=', 1)[1]), 43)
        status, headers, _ = plain_request('GET', '/api/dashboard', headers={'Cookie': token})
        self.assertEqual(status, 200)
        self.assertIn('Content-Security-Policy', headers)
        # After logging out the token opens nothing.
        status, _, _ = plain_request('POST', '/logout', headers={'Cookie': token})
        self.assertEqual(status, 303)
        status, _, _ = plain_request('GET', '/api/dashboard', headers={'Cookie': token})
        self.assertEqual(status, 401)

    def test_the_journal_and_audit_trail_list_every_station_and_filter(self):
        self.log_in(PASSWORD)
        self.wait.until(lambda driver: urllib.parse.urlsplit(driver.current_url).path == '/')
        self.driver.get(URL + '/journal')
        rows = self.wait_for_rows('list', lambda rows: len(rows) > 0)
        self.shoot('journal')
        self.assertEqual({row[1] for row in rows}, {'Room A', 'Room B'})
        raised = [row for row in rows if row[4] == 'raised']
        self.assertTrue(raised)
        self.assertEqual({row[2] for row in raised}, {XSS_NAME})
        times = [row[0] for row in rows]
        self.assertEqual(times, sorted(times, reverse=True))

        self.driver.get(URL + '/journal?' + urllib.parse.urlencode({'station': 'Room B'}))
        rows = self.wait_for_rows('list', lambda rows: len(rows) > 0)
        self.assertEqual({row[1] for row in rows}, {'Room B'})
        self.driver.get(URL + '/journal?' + urllib.parse.urlencode({'text': 'RAISED'}))
        rows = self.wait_for_rows('list', lambda rows: len(rows) > 0)
        self.assertEqual({row[4] for row in rows}, {'raised'})
        self.driver.get(URL + '/journal?' + urllib.parse.urlencode({'tag': 'no such tag'}))
        self.wait.until(lambda driver: driver.find_element(By.ID, 'count').text == '0 rows.')

        self.driver.get(URL + '/audit')
        rows = self.wait_for_rows('list', lambda rows: len(rows) > 0)
        self.shoot('audit')
        self.assertEqual({row[1] for row in rows}, {'Room A', 'Room B'})
        self.driver.get(URL + '/audit?' + urllib.parse.urlencode({'station': 'Room A'}))
        rows = self.wait_for_rows('list', lambda rows: len(rows) > 0)
        self.assertEqual({row[1] for row in rows}, {'Room A'})
        self.assert_no_alert()
        self.assertEqual(self.driver.find_elements(By.TAG_NAME, 'img'), [])

    def coloured_pixels(self, colour):
        """How many of the chart's pixels are near `colour` (r, g, b)."""
        return self.driver.execute_script('''
            const [r, g, b] = arguments[0];
            const canvas = document.getElementById('chart');
            const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let count = 0;
            for (let i = 0; i < pixels.length; i += 4)
              if (pixels[i + 3] > 200 && Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) +
                  Math.abs(pixels[i + 2] - b) < 40) ++count;
            return count;''', list(colour))

    def test_the_chart_draws_the_readings_with_limit_lines_and_its_csv_holds_the_rows(self):
        station, uid, start, end = CHART
        self.log_in(PASSWORD)
        self.wait.until(lambda driver: urllib.parse.urlsplit(driver.current_url).path == '/')
        self.driver.get(URL + '/chart?' + urllib.parse.urlencode(
            {'station': station, 'uid': uid, 'name': XSS_NAME, 'from': start, 'to': end}))
        canvas = self.wait.until(lambda driver: driver.find_element(By.CSS_SELECTOR, '#chart[data-points]'))
        self.shoot('chart')
        self.assertGreater(int(canvas.get_attribute('data-points')), 0)
        # The tag's own limits: a low and a high temperature line.
        self.assertEqual(canvas.get_attribute('data-limit-lines'), '2')
        self.assertGreater(self.coloured_pixels((0xc0, 0x39, 0x2b)), 50)  # the temperature
        self.assertGreater(self.coloured_pixels((0x24, 0x71, 0xa3)), 50)  # the humidity
        self.assertGreater(self.coloured_pixels((0xe6, 0x7e, 0x22)), 50)  # the low limit
        self.assertGreater(self.coloured_pixels((0x92, 0x2b, 0x21)), 50)  # the high limit
        self.assertEqual(self.driver.find_element(By.ID, 'heading').text, XSS_NAME + ' (' + uid + ') at ' + station)
        self.assertEqual(self.driver.find_elements(By.TAG_NAME, 'img'), [])
        self.assert_no_alert()

        self.driver.find_element(By.ID, 'csv').click()
        self.wait.until(lambda driver: [name for name in os.listdir(self.downloads) if name.endswith('.csv')])
        (name,) = [name for name in os.listdir(self.downloads) if name.endswith('.csv')]
        with open(os.path.join(self.downloads, name), newline='', encoding='utf-8') as downloaded:
            lines = list(csv.reader(downloaded))
        self.assertEqual(lines[0], ['date', 'time', 'temperature', 'humidity', 'name', 'UID'])
        self.assertEqual({tuple(line[4:]) for line in lines[1:]}, {(XSS_NAME, uid)})
        with open(ROWS_FILE, encoding='utf-8') as stored:
            expected = [line.split('\t') for line in stored.read().splitlines()]
        got = sorted((line[0].replace('/', '-'), line[1], float(line[2]), float(line[3])) for line in lines[1:])
        want = sorted((date.replace('/', '-'), iotime, float(no1), float(no2)) for date, iotime, no1, no2 in expected)
        self.assertGreater(len(want), 0)
        self.assertEqual(got, want)


if __name__ == '__main__':
    unittest.main(verbosity=2)
