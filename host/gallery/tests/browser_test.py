#!/usr/bin/env python3
"""The gallery in a real browser: headless Chromium, driven through chromedriver, opens the site
and checks it by what the pages show, in three places: from disk where it was written, from a
copy elsewhere with the photos' folder renamed away, and from that copy over HTTP.

Usage: browser_test.py TOOL PHOTOS SITE SCREENSHOTS [CATALOGUE] [unittest's arguments]
  TOOL         the exifac program, whose tree and JSON the pages must agree with
  PHOTOS       the folder of photos (exifac_make_photos set)
  SITE         the gallery's folder (copied for the checks of a moved copy, with PHOTOS renamed
               away meanwhile)
  SCREENSHOTS  where the screenshots of the tree, a grid and a photo go
  CATALOGUE    the catalogue of PHOTOS the gallery was made from (exifac tree and find --json
               on it give what the pages must show); without it, the gallery of PHOTOS itself
               (exifac --tree and --json on the folder)"""

import contextlib
import ctypes
import json
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

TOOL, PHOTOS, SITE, SCREENSHOTS = (Path(a) for a in sys.argv[1:5])
CATALOGUE = sys.argv[5] if len(sys.argv) > 5 and not sys.argv[5].startswith("-") else None
del sys.argv[1:6 if CATALOGUE else 5]

HOSTILE_CAMERA = "<img src=x onerror=alert(1)>"
HOSTILE_FILE = "\"'><img src=y onerror=alert(2)>.jpg"
# Long enough for a slow machine under load: every wait ends as soon as its condition holds.
PATIENCE = 120
# The least contrast of text with its background (WCAG's AA for body text).
LEAST_CONTRAST = 4.5

# Every element with text of its own, with its colour's contrast against the background it
# shows on: the first opaque background among its ancestors, under the translucent ones between
# (the canvas, white, when none is opaque).
CONTRAST = r"""
const rgba = text => {
  const m = /^rgba?\(([\d.]+), ([\d.]+), ([\d.]+)(?:, ([\d.]+))?\)$/.exec(text);
  if (!m) throw new Error('a colour not in rgb(): ' + text);
  return [+m[1], +m[2], +m[3], m[4] === undefined ? 1 : +m[4]];
};
const over = (top, below) => below.map((c, i) => i < 3 ? top[i] * top[3] + c * (1 - top[3]) : 1);
const backdrop = element => {
  const layers = [];
  for (let e = element; e && (!layers.length || layers[0][3] < 1); e = e.parentElement) {
    const colour = rgba(getComputedStyle(e).backgroundColor);
    if (colour[3] > 0) layers.unshift(colour);
  }
  return layers.reduce((below, top) => over(top, below), [255, 255, 255, 1]);
};
const luminance = colour => colour.slice(0, 3).map(c => c / 255)
  .map(c => c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)
  .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
document.querySelectorAll('details').forEach(d => { d.open = true; });
return [...document.body.querySelectorAll('*')]
  .filter(e => e.tagName !== 'SCRIPT' &&
               [...e.childNodes].some(n => n.nodeType === Node.TEXT_NODE && n.data.trim()))
  .map(e => {
    const back = backdrop(e);
    const text = over(rgba(getComputedStyle(e).color), back);
    const [light, dark] = [luminance(text), luminance(back)].sort((a, b) => b - a);
    return {tag: e.tagName, text: e.textContent.trim().slice(0, 40), colour: text, back: back,
            ratio: (light + 0.05) / (dark + 0.05)};
  });
"""


def value_part(text):
    """What follows the label of "(Exif)[label]:value", as the pages show a value."""
    match = re.match(r"^[(\[].*?\]:(.*)$", text, re.S)
    return match.group(1) if match else text


def tool(from_catalogue, from_folder):
    """What the tool gives for the gallery's photos: from the catalogue, or from the folder."""
    command = [str(TOOL)] + (from_catalogue + ["--db", CATALOGUE] if CATALOGUE
                             else from_folder + [str(PHOTOS)])
    return subprocess.run(command, capture_output=True, check=True, text=True).stdout


def tree_of_tool():
    """`exifac tree` (or --tree) as {level path: {value: count}} and its first line."""
    out = tool(["tree"], ["--tree"]).splitlines()
    levels, tree = [], {}
    for line in out[1:]:
        depth = (len(line) - len(line.lstrip(" "))) // 2
        text = line.strip()
        counted = re.match(r"^(.*)  \((\d+) files?\)$", text)
        if counted and depth == len(levels):
            tree.setdefault(tuple(levels), {})[value_part(counted.group(1)).strip()] = int(
                counted.group(2))
        else:
            levels = levels[:depth] + [text]
    return out[0], tree


def records_of_tool():
    """`exifac find --json` (or --json) as {file name: its object}."""
    return {Path(item["SourceFile"]).name: item for item in json.loads(tool(["find", "--json"], ["--json"]))}


def setUpModule():
    """One browser for every place the gallery is opened from."""
    profile = tempfile.TemporaryDirectory()
    unittest.addModuleCleanup(profile.cleanup)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--window-size=1000,700", f"--user-data-dir={profile.name}"):
        options.add_argument(argument)
    # The console, and the network's events for what each page loads.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    # A dialog stays open for the test to find, instead of being dismissed.
    options.set_capability("unhandledPromptBehavior", "ignore")
    Gallery.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    unittest.addModuleCleanup(Gallery.browser.quit)
    # What the browser loads for itself as it starts (its new-tab page) is no page's.
    Gallery.browser.get("about:blank")
    Gallery.browser.get_log("performance")
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)


def network_faults(log, root):
    """What the performance log shows loaded from outside `root` (a URL prefix), answered with
    an error status, or failed; a load cut short by the test's own next step is none."""
    urls, faults = {}, []
    for entry in log:
        message = json.loads(entry["message"])["message"]
        method, params = message["method"], message.get("params", {})
        if method == "Network.requestWillBeSent":
            url = urls[params["requestId"]] = params["request"]["url"]
            if not url.startswith(root):
                faults.append(("outside the gallery", url))
        elif method == "Network.responseReceived" and params["response"]["status"] >= 400:
            faults.append((params["response"]["status"], params["response"]["url"]))
        elif method == "Network.loadingFailed" and not params.get("canceled"):
            faults.append((params["errorText"], urls.get(params["requestId"])))
    return faults


class Gallery:
    """The checks, for each place the gallery is opened from: `root` its folder's URL (ending in
    a slash), `shots` where screenshots go (None: none taken)."""
    root, shots = SITE.resolve().as_uri() + "/", SCREENSHOTS

    @property
    def index(self):
        return self.root + "index.html"

    def setUp(self):
        self.browser.get(self.index)

    def tearDown(self):
        # Nothing ran: no dialog open, and the console holds no error (markup that a page let
        # through would show here as a script the policy refused). Nothing came from outside
        # the gallery, and every file a page asked for was there.
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        errors = [entry for entry in self.browser.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])
        self.assertEqual(network_faults(self.browser.get_log("performance"), self.root), [])

    def screenshot(self, name):
        if self.shots:
            self.browser.save_screenshot(str(self.shots / f"{name}.png"))

    def wait_until(self, condition):
        """Waits for `condition(browser)`, looking often: most steps end within milliseconds."""
        return WebDriverWait(self.browser, PATIENCE, poll_frequency=0.02).until(condition)

    def find(self, css, within=None):
        return (within or self.browser).find_elements(By.CSS_SELECTOR, css)

    def open_level(self, *names):
        """Opens the levels of the tree along `names` by clicking their summaries, as a person
        does; returns the last one's <details>."""
        details = None
        for name in names:
            children = (self.find(":scope > ul > li > details", details) if details
                        else self.find(".tree > ul > li > details"))
            named = [d for d in children if self.find(":scope > summary", d)[0].text == name]
            self.assertEqual(len(named), 1, name)
            details = named[0]
            if details.get_attribute("open") is None:
                self.find(":scope > summary", details)[0].click()
        return details

    def shown_values(self, details):
        """The values a level shows, with their counts."""
        # Read in one step: a step to the browser for each would take most of the test's time.
        items = self.browser.execute_script(
            "return [...arguments[0].querySelectorAll(':scope > ul.values > li')].map(li => "
            "[li.checkVisibility(), li.querySelector('a').innerText.trim(), "
            "li.querySelector('.n').innerText])", details)
        self.assertTrue(all(shown for shown, _, _ in items))
        return {name: int(count) for _, name, count in items}

    def shows(self, element):
        """Whether the page shows the element: a closed <details> hides what it holds."""
        return self.browser.execute_script("return arguments[0].checkVisibility()", element)

    def wait_loaded(self, image):
        self.browser.execute_script("arguments[0].scrollIntoView()", image)
        self.wait_until(lambda b: b.execute_script(
            "return arguments[0].complete && arguments[0].naturalWidth > 0", image))

    def open_value(self, levels, value):
        details = self.open_level(*levels)
        links = [a for a in self.find(":scope > ul.values a", details) if a.text.strip() == value]
        self.assertEqual(len(links), 1, value)
        links[0].click()
        self.wait_until(lambda b: self.find("h1") and self.find("h1")[0].text == value)

    def test_tree_counts_are_the_tools(self):
        first_line, expected = tree_of_tool()
        files, records = re.match(r"(\d+) files, (\d+) with records", first_line).groups()
        self.assertEqual(self.find(".note")[0].text, f"{files} 枚、うち記録のあるもの {records} 枚")
        shown = {}
        # Every level opened as a person opens them, top down, then read off the page.
        pending = list(self.find(".tree details"))
        for details in pending:
            if details.get_attribute("open") is None:
                self.find(":scope > summary", details)[0].click()
        for details in pending:
            path = tuple(self.browser.execute_script(
                "const names = []; for (let d = arguments[0]; d; d = d.parentElement.closest("
                "'details')) names.unshift(d.querySelector(':scope > summary').textContent);"
                "return names;", details))
            values = self.shown_values(details)
            if values:
                shown[path] = values
        self.assertEqual(shown, expected)
        self.screenshot("tree-open")

    def test_years_under_capture_time_open_and_close(self):
        years = self.open_level("Exif", "撮影時刻", "年")
        self.assertEqual(self.shown_values(years),
                         {"2021年": 3, "2022年": 3, "2023年": 3, "2024年": 4})
        self.open_level("Exif", "カメラ名")
        self.screenshot("tree")
        summary = self.find(":scope > summary", years)[0]
        summary.click()
        self.assertFalse(self.shows(self.find(":scope > ul.values > li", years)[0]))
        summary.click()
        self.assertTrue(self.shows(self.find(":scope > ul.values > li", years)[0]))

    def test_a_camera_shows_exactly_its_photos_each_thumbnail_loaded(self):
        records = records_of_tool()
        expected = sorted(name for name, item in records.items()
                          if any(a["Value"] == "exifac Alpha 1" for a in item["Attributes"]))
        self.open_value(["Exif", "カメラ名"], "exifac Alpha 1")
        self.assertIn("/v/", self.browser.current_url)
        cells = self.find("ul.grid > li")
        self.assertEqual(sorted(c.find_element(By.CSS_SELECTOR, ".name").text for c in cells),
                         expected)
        self.assertIn(HOSTILE_FILE, [c.find_element(By.CSS_SELECTOR, ".name").text for c in cells])
        for cell in cells:
            image = cell.find_element(By.TAG_NAME, "img")
            self.assertEqual(image.get_attribute("loading"), "lazy")
            self.wait_loaded(image)
        self.browser.execute_script("window.scrollTo(0, 0)")
        self.screenshot("grid")
        self.browser.back()
        self.wait_until(lambda b: b.current_url == self.index)

    def test_every_photo_has_a_thumbnail_or_a_placeholder(self):
        self.find("header nav a")[1].click()  # すべての写真
        cells = self.find("ul.grid > li")
        self.assertEqual(len(cells), len(records_of_tool()))
        placeholders = [c.find_element(By.CSS_SELECTOR, ".name").text for c in cells
                        if self.find(".none", c)]
        self.assertEqual(placeholders, ["not-a-photo.jpg"])
        for image in self.find("ul.grid img"):
            self.assertLessEqual(max(self.natural_size_as_marked(image)), 320)

    def natural_size_as_marked(self, image):
        """The picture's natural size, once loaded, which its width and height must give."""
        self.wait_loaded(image)
        natural = self.browser.execute_script(
            "return [arguments[0].naturalWidth, arguments[0].naturalHeight]", image)
        self.assertEqual(natural, [int(image.get_dom_attribute(a)) for a in ("width", "height")],
                         image.get_dom_attribute("src"))
        return natural

    def open_photo(self, name):
        self.find("header nav a")[1].click()
        cells = [c for c in self.find("ul.grid > li")
                 if c.find_element(By.CSS_SELECTOR, ".name").text == name]
        self.assertEqual(len(cells), 1, name)
        cells[0].find_element(By.TAG_NAME, "a").click()
        self.wait_until(lambda b: self.find("h1")[0].text == name)

    def test_a_photo_page_shows_the_whole_record_and_the_original(self):
        record = records_of_tool()["kyoto-002.jpg"]
        self.open_photo("kyoto-002.jpg")
        rows = [[cell.text for cell in self.find("td", row)]
                for row in self.find(".record tr") if self.find("td", row)]
        self.assertEqual(rows, [[a["Name"], a["Category"]] for a in record["Attributes"]])
        self.assertEqual(self.find(".comment")[0].text.splitlines(),
                         [line for line in record["CommentLines"]])
        self.assertEqual(self.find(".path")[0].text, record["SourceFile"])
        self.wait_loaded(self.find("figure img")[0])
        self.browser.execute_script("window.scrollTo(0, 0)")
        self.screenshot("photo")
        # A category links to the grid of its value.
        self.find(".record td a")[0].click()
        self.wait_until(lambda b: self.find("h1")[0].text == "exifac Alpha 1")

    def test_hostile_texts_show_as_text_and_run_nothing(self):
        self.open_value(["Exif", "カメラ名"], HOSTILE_CAMERA)
        self.assertEqual(self.browser.title, HOSTILE_CAMERA)
        self.assertEqual([c.text for c in self.find("ul.grid .name")], ["hostile-camera.jpg"])
        self.open_photo(HOSTILE_FILE)
        self.assertEqual(self.find(".path")[0].text, str(PHOTOS / HOSTILE_FILE))
        # The original is found through its percent-encoded relative link.
        self.wait_loaded(self.find("figure img")[0])
        self.assertEqual(self.browser.execute_script(
            "return document.querySelectorAll('img[src=\"x\"], img[src=\"y\"]').length"), 0)
        self.assertEqual(len(self.find("script")), 1)  # the keys' own, allowed by its digest

    def first_photo(self):
        """Opens the first photo in the gallery's order: the first cell of every photo's grid."""
        self.browser.get(self.index)
        self.find("header nav a")[1].click()  # すべての写真
        self.find("ul.grid > li a")[0].click()
        self.wait_until(lambda b: "/p/" in b.current_url)

    def follow(self, step):
        """Takes `step` on the page, then waits for the next page; returns its heading."""
        before = self.browser.current_url
        step()
        self.wait_until(lambda b: b.current_url != before)
        return self.find("h1")[0].text

    def chain(self):
        """The page's heading and its prev and next labels (None where it has none), read in one
        step."""
        return self.browser.execute_script(
            "return ['h1', 'a[rel=\"prev\"]', 'a[rel=\"next\"]'].map(css => "
            "document.querySelector(css)).map(e => e && e.innerText)")

    def press(self, key, *modifiers):
        chain = ActionChains(self.browser)
        for modifier in modifiers:
            chain.key_down(modifier)
        chain.send_keys(key)
        for modifier in modifiers:
            chain.key_up(modifier)
        chain.perform()

    def test_next_and_the_arrow_keys_visit_every_photo_once_in_order(self):
        walks = {}
        steps = {"next": lambda: self.find('a[rel="next"]')[0].click(),
                 "→": lambda: self.press(Keys.ARROW_RIGHT)}
        for way, step in steps.items():
            self.first_photo()
            self.assertEqual(self.find('a[rel="prev"]'), [])
            heading, _, label = self.chain()
            names = [heading]
            while label is not None:
                self.follow(step)
                heading, back, next_label = self.chain()
                names.append(heading)
                # A label names the file, a hostile name as text.
                self.assertEqual(label, f"次へ: {names[-1]} →")
                self.assertEqual(back, f"← 前へ: {names[-2]}")
                label = next_label
            walks[way] = names
        self.assertEqual(sorted(walks["next"]), sorted(records_of_tool()))
        self.assertEqual(walks["→"], walks["next"])
        # ← retraces one step; with a modifier held no key leaves the page.
        self.assertEqual(self.follow(lambda: self.press(Keys.ARROW_LEFT)), walks["next"][-2])
        here = self.browser.current_url
        self.press(Keys.ARROW_LEFT, Keys.ALT)
        self.press(Keys.ESCAPE, Keys.SHIFT)
        self.assertEqual(self.browser.current_url, here)

    def test_up_returns_to_the_photos_cell_on_the_page_of_its_day(self):
        self.first_photo()
        name = self.find("h1")[0].text
        self.follow(lambda: self.press(Keys.ESCAPE))
        page, fragment = self.browser.current_url.split("#")
        self.assertIn("/t/", page)
        cell = self.browser.find_element(By.ID, fragment)
        self.assertEqual(cell.find_element(By.CSS_SELECTOR, ".name").text, name)
        self.assertTrue(self.browser.execute_script(
            "const r = arguments[0].getBoundingClientRect(); "
            "return r.top >= 0 && r.bottom <= window.innerHeight", cell))

    def pages_to_see(self):
        """The front page, every photo's grid and the second photo's page (it has prev, up and
        next), as URLs."""
        self.first_photo()
        self.follow(lambda: self.find('a[rel="next"]')[0].click())
        return [self.index, self.root + "v/all.html", self.browser.current_url]

    def test_on_a_phone_nothing_scrolls_sideways_and_a_row_holds_three_cells(self):
        pages = self.pages_to_see()
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        try:
            for name, url in zip(("front", "grid", "photo"), pages):
                self.browser.get(url)
                self.assertLessEqual(self.browser.execute_script(
                    "return document.documentElement.scrollWidth - window.innerWidth"), 0, name)
                for image in self.find("img"):
                    self.natural_size_as_marked(image)
                self.browser.execute_script("window.scrollTo(0, 0)")
                self.screenshot(f"phone-{name}")
            self.browser.get(pages[1])
            tops = [c.rect["y"] for c in self.find("ul.grid > li")]
            self.assertGreaterEqual(tops.count(tops[0]), 3)
            self.browser.get(pages[2])
            for rel in ("prev", "up", "next"):
                links = self.find(f'a[rel="{rel}"]')
                self.assertEqual(len(links), 1, rel)
                self.assertGreaterEqual(min(links[0].rect["width"], links[0].rect["height"]), 44,
                                        rel)
        finally:
            self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    @contextlib.contextmanager
    def colour_scheme(self, scheme):
        """Pages opened within it as under a system that prefers `scheme`."""
        self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        try:
            yield
        finally:
            self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_a_dark_scheme_darkens_every_page(self):
        pages = self.pages_to_see()
        with self.colour_scheme("dark"):
            for name, url in zip(("front", "grid", "photo"), pages):
                self.browser.get(url)
                background = self.browser.execute_script(
                    "return getComputedStyle(document.body).backgroundColor")
                channels = [int(c) for c in re.findall(r"\d+", background)[:3]]
                self.assertLess(max(channels), 64, name)
                self.screenshot(f"dark-{name}")

    def test_every_text_contrasts_with_its_background_light_and_dark(self):
        pages = self.pages_to_see()
        self.open_photo("not-a-photo.jpg")  # its placeholder
        pages.append(self.browser.current_url)
        kinds = set()
        for scheme in ("light", "dark"):
            with self.colour_scheme(scheme):
                for url in pages:
                    self.browser.get(url)
                    texts = self.browser.execute_script(CONTRAST)
                    kinds.update(text["tag"] for text in texts)
                    self.assertEqual([t for t in texts if t["ratio"] < LEAST_CONTRAST], [],
                                     f"{scheme}: {url}")
        # Links, headings, the tree's levels, the record's cells, file names and counts, and
        # the placeholders' causes were among them.
        self.assertLessEqual({"A", "H1", "H2", "SUMMARY", "TD", "SPAN", "P"}, kinds)


class AsWritten(Gallery, unittest.TestCase):
    """The gallery where it was written, opened from disk."""


class MovedCopy(Gallery, unittest.TestCase):
    """A copy of the gallery's folder elsewhere, opened from disk, with the photos' folder
    renamed away: whatever its pages show comes from within the copy."""
    shots = None

    @classmethod
    def setUpClass(cls):
        folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(folder.cleanup)
        cls.copy = Path(shutil.copytree(SITE, Path(folder.name) / "gallery"))
        away = PHOTOS.with_name(PHOTOS.name + ".away")
        PHOTOS.rename(away)
        cls.addClassCleanup(away.rename, PHOTOS)
        cls.root = cls.copy.as_uri() + "/"


def ended_with_this_process():
    """In a child, before it runs: the child is stopped when this process ends, however it
    ends (PR_SET_PDEATHSIG), so no server outlives a test killed midway."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)


def serve(folder):
    """Python's HTTP server on `folder`, at a free port of 127.0.0.1 (the system picks it); its
    URL and a function that stops it."""
    server = subprocess.Popen(
        [sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
         str(folder), "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
        preexec_fn=ended_with_this_process)

    def stop():
        server.terminate()
        server.communicate()

    # It says its port once it listens.
    line = server.stdout.readline()
    port = re.search(r" port (\d+) ", line)
    if not port:
        stop()
        raise RuntimeError(f"http.server did not start: {line!r}")
    return f"http://127.0.0.1:{port.group(1)}/", stop


class OverHttp(MovedCopy):
    """That copy served over HTTP."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.root, stop = serve(cls.copy)
        cls.addClassCleanup(stop)


if __name__ == "__main__":
    unittest.main(verbosity=2)
