#!/usr/bin/python3
"""The browser build's page in headless chromium, against the Linux build's programs.

    tests/web/page_tests.py SITE_FOLDER NATIVE_BIN_FOLDER [unittest arguments]

Serves SITE_FOLDER (build-web/site) on a free local port, drives chromium through
chromedriver, and compares the screens the page shows (window.mode13.screen()) with the
final captures of the same runs of the programs in NATIVE_BIN_FOLDER (build/bin).
"""

import base64
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIP = os.path.join(SOURCE, 'shipfly', 'ship.bmp')
SITE = NATIVE = None  # from the command line
RUN_SECONDS = 60


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def wait_for(condition, what, seconds=RUN_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f'timed out waiting for {what}')


class NativeRun:
    """A program of the Linux build on the none host, in a folder of its own with the ship,
    its final screen captured; the font state in `state` (kept across runs)."""

    def __init__(self, state):
        self.state = state

    def screen(self, program, args=(), **variables):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(SHIP, os.path.join(folder, 'ship.bmp'))
            env = dict(os.environ, XDG_STATE_HOME=self.state, MODE13_DISPLAY='none',
                       MODE13_CAPTURE=os.path.join(folder, 'capture'))
            env.update({'MODE13_' + name.upper(): value for name, value in variables.items()})
            result = subprocess.run([os.path.join(NATIVE, program), *args], cwd=folder, env=env,
                                    capture_output=True, timeout=RUN_SECONDS)
            final = os.path.join(folder, 'capture', 'final.png')
            if not os.path.exists(final):  # a program that never shows a screen
                return result.returncode, None
            with Image.open(final) as image:
                return result.returncode, (image.width, image.height, image.tobytes(),
                                           bytes(image.getpalette()[:768]))


class PageTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        port = free_port()
        cls.address = f'http://127.0.0.1:{port}/'
        cls.server = subprocess.Popen(
            [sys.executable, '-m', 'http.server', '--bind', '127.0.0.1', '--directory', SITE,
             str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        options = Options()
        options.binary_location = shutil.which('chromium')
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu',
                         '--disable-dev-shm-usage', '--window-size=1024,768'):
            options.add_argument(argument)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        cls.browser = webdriver.Chrome(service=Service(shutil.which('chromedriver')),
                                       options=options)
        cls.downloads = tempfile.mkdtemp()
        cls.browser.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': cls.downloads})
        wait_for(cls.serving, 'the local server')

    @classmethod
    def serving(cls):
        try:
            with socket.create_connection(('127.0.0.1', urllib.parse.urlsplit(cls.address).port)):
                return True
        except OSError:
            return False

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.terminate()
        cls.server.wait()
        shutil.rmtree(cls.downloads)

    def setUp(self):
        self.state = tempfile.mkdtemp()
        self.native = NativeRun(self.state)
        self.open('')
        self.browser.execute_script('localStorage.clear()')

    def tearDown(self):
        shutil.rmtree(self.state)

    # ---- The page ------------------------------------------------------------------

    def open(self, query):
        self.browser.get(self.address + query)

    def run_page(self, **parameters):
        self.open('?' + urllib.parse.urlencode(parameters, quote_via=urllib.parse.quote))
        return self.ended()

    def ended(self):
        title = wait_for(lambda: self.browser.title.startswith('mode13: ended') and
                         self.browser.title, 'the run to end')
        return int(title.rsplit(' ', 1)[1])

    def screen(self):
        shown = self.browser.execute_script('return window.mode13.screen()')
        return (shown['width'], shown['height'], base64.b64decode(shown['pixels']),
                bytes(shown['palette']))

    def text(self, element):
        return self.browser.find_element(By.ID, element).text

    def pick_file(self, input_id, path):
        picker = self.browser.find_element(By.ID, input_id)
        self.browser.execute_script('arguments[0].hidden = false', picker)
        picker.send_keys(path)

    def assert_same_run(self, program, **variables):
        """The page's run ends as the Linux build's does, on the same screen."""
        exit_code = self.run_page(program=program, **variables)
        native_code, native_screen = self.native.screen(program, **variables)
        self.assertEqual(exit_code, native_code, self.text('output'))
        self.assert_same_screen(self.screen(), native_screen, f'{program} {variables}')

    def assert_same_screen(self, shown, expected, what):
        """Screens as (width, height, pixels, palette), told by the pixels that differ
        (a diff of the bytes would take minutes)."""
        self.assertIsNotNone(expected, what)
        self.assertEqual(shown[:2], expected[:2], what)
        self.assertEqual(shown[3], expected[3], what + ': the palette')
        differing = [at for at, (a, b) in enumerate(zip(shown[2], expected[2])) if a != b]
        self.assertEqual(len(shown[2]), len(expected[2]), what)
        self.assertEqual(len(differing), 0, f'{what}: {len(differing)} pixels differ, the first at '
                                    f'{differing[0] % shown[0] if differing else 0},'
                                    f'{differing[0] // shown[0] if differing else 0}')

    # ---- The tests -----------------------------------------------------------------

    def test_spring_frames_are_the_linux_builds(self):
        for program in ('springlit', 'springnormal'):
            for frame in ('1', '2', '256'):
                with self.subTest(program=program, frame=frame):
                    self.assert_same_run(program, max_frames=frame)

    def test_shipfly_flies_the_bundled_ship(self):
        # The dialogue, then the first flight, then the whole run to its goodbye.
        self.assert_same_run('shipfly', keys='ship.bmp', max_frames='1')
        self.assert_same_run('shipfly', keys='ship.bmp{Enter}x', max_frames='40')
        self.assert_same_run('shipfly', keys='ship.bmp{Enter}x@30x@60x@90x')

    def test_a_picture_added_on_the_page_is_flown(self):
        self.open('?program=shipfly')
        with tempfile.TemporaryDirectory() as folder:
            picture = os.path.join(folder, 'my ship.bmp')
            shutil.copy(SHIP, picture)
            self.pick_file('picture-file', picture)
            wait_for(lambda: 'my ship.bmp' in self.text('files'), 'the picture in the list')
        self.type_live('my ship.bmp', Keys.ENTER, 'x', 'x', 'x', 'x')
        self.assertEqual(self.ended_after_a_key(), 0, self.text('output'))

    def test_chargens_font_is_kept_across_a_reload_until_reset(self):
        with tempfile.TemporaryDirectory() as folder:
            font = os.path.join(folder, 'font.raw')
            with open(font, 'wb') as out:
                out.write(bytes((i * 37 + i // 16) % 256 for i in range(4096)))
            self.pick_file('font-file', font)
            self.assertEqual(self.ended(), 0, self.text('output'))
            self.assertEqual(self.native.screen('chargen', [font])[0], 0)
        self.assert_same_run('shipfly', keys='')
        self.browser.find_element(By.ID, 'reset-font').click()
        shutil.rmtree(self.state)
        os.mkdir(self.state)
        self.assert_same_run('shipfly', keys='')

    def test_a_bad_query_parameter_is_told_on_the_page_and_in_the_console(self):
        message = "MODE13_CLOCK must be HH:MM:SS.hh (00:00:00.00 to 23:59:59.99), got '25:00:00.00'"
        self.assertEqual(self.run_page(program='springlit', clock='25:00:00.00'), 125)
        self.assertEqual(self.text('output'), 'mode13: ' + message)
        console = [entry['message'] for entry in self.browser.get_log('browser')]
        self.assertTrue(any(message in line for line in console), console)
        for query, told in (('?program=springlit&frames=1', "unknown query parameter 'frames'"),
                            ('?program=doom', "program must be springlit, springnormal, "
                                              "shipfly, chargen, got 'doom'")):
            self.open(query)
            self.assertEqual(self.ended(), 125)
            self.assertIn(told, self.text('status'))

    def downloaded(self, name):
        path = os.path.join(self.downloads, name)
        wait_for(lambda: os.path.exists(path), name)
        return Image.open(path)

    def test_the_screenshot_and_the_recording_are_downloaded(self):
        self.open('?program=springlit')
        wait_for(lambda: self.screen()[0] == 320, 'the first frame')
        self.browser.find_element(By.ID, 'screenshot').click()
        with self.downloaded('springlit-screenshot.png') as shot:
            self.assertEqual((shot.mode, shot.size), ('P', (320, 200)))
            self.assertEqual(bytes(shot.getpalette()[:6]), bytes([0, 0, 0, 0, 4, 0]))
        record = self.browser.find_element(By.ID, 'record')
        record.click()
        wait_for(lambda: record.text == 'Stop recording', 'the recording to start')
        time.sleep(1)
        record.click()
        with self.downloaded('springlit-recording.gif') as recording:
            self.assertEqual(recording.size, (320, 200))
            self.assertGreater(recording.n_frames, 10)
        self.assertEqual(record.text, 'Record')
        self.type_live(Keys.ESCAPE)
        self.assertEqual(self.ended(), 0)

    # ---- Real key events ---------------------------------------------------------------

    def type_live(self, *keys):
        canvas = self.browser.find_element(By.ID, 'screen')
        for key in keys:
            ActionChains(self.browser).send_keys_to_element(canvas, key).perform()
            time.sleep(0.3)  # a key for each of the program's waits, not all in one frame

    def ended_after_a_key(self):
        """A program that ends on a text screen keeps it up until a key."""
        wait_for(lambda: 'press a key' in self.text('status'), 'the closing text screen')
        self.assertEqual(self.browser.title, 'mode13: shipfly')
        self.type_live('x')
        return self.ended()

    def test_keys_typed_reach_the_program(self):
        self.open('?program=shipfly')
        self.type_live('ship.bmp', Keys.ENTER, 'x', 'x', 'x', 'x')
        self.assertEqual(self.ended_after_a_key(), 0, self.text('output'))
        self.assert_same_screen(self.screen(), self.native.screen(
            'shipfly', keys='ship.bmp{Enter}x@30x@60x@90x')[1], 'the closing screen')

    def test_escape_ends_springlit_and_ctrl_c_breaks_the_dialogue(self):
        self.open('?program=springlit')
        wait_for(lambda: self.screen()[0] == 320, 'the first frame')
        self.type_live(Keys.ESCAPE)
        self.assertEqual(self.ended(), 0)
        self.open('?program=shipfly')
        wait_for(lambda: self.screen()[0] == 640, 'the dialogue')
        canvas = self.browser.find_element(By.ID, 'screen')
        ActionChains(self.browser).key_down(Keys.CONTROL).send_keys_to_element(canvas, 'c') \
            .key_up(Keys.CONTROL).perform()
        self.assertEqual(self.ended_after_a_key(), 255)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    SITE, NATIVE = (os.path.abspath(folder) for folder in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
