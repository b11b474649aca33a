#!/usr/bin/env python3
"""The HTML snapshot in a real browser: headless chromium driven by selenium.

usage: snapshot_browser_test.py SNAPSHOT_SAMPLE [FOLVEX_LIST]

SNAPSHOT_SAMPLE writes sample pages (names a disk cannot hold, hostile
markup); FOLVEX_LIST, when given, writes a snapshot of a folder on disk.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SAMPLE = None
FOLVEX_LIST = None


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    # Root in CI: chromium's sandbox needs a user namespace it may not get.
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1200,900", "--no-first-run", "--disable-extensions"):
        options.add_argument(arg)
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


class SnapshotPage:
    """One loaded snapshot and the questions the tests ask of it."""

    def __init__(self, driver, path):
        self.driver = driver
        driver.get("file://" + path)
        WebDriverWait(driver, 60).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready === '1'"))

    def names(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#rows .row .name'))"
            ".map(function (e) { return e.textContent; })")

    def row_texts(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#rows .row'))"
            ".map(function (e) { return e.textContent; })")

    def row_of(self, name):
        for row in self.driver.find_elements(By.CSS_SELECTOR, "#rows .row"):
            if row.find_element(By.CSS_SELECTOR, ".name").text == name:
                return row
        raise AssertionError("no row named %r in %r" % (name, self.names()))

    def unfold(self, name):
        self.row_of(name).find_element(By.CSS_SELECTOR, ".tog").click()

    def search(self, text):
        box = self.driver.find_element(By.ID, "search")
        box.clear()
        box.send_keys(text)
        box.send_keys(Keys.ENTER)

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def assert_no_script_ran(self, test, blocks=1):
        try:
            alert = self.driver.switch_to.alert
            text = alert.text
            alert.dismiss()
            test.fail("an alert opened: %r" % text)
        except NoAlertPresentException:
            pass
        test.assertIsNone(self.driver.execute_script("return window.__pwned"))
        # The page's own scripts: the viewer and its data blocks (one per
        # root), and no element made from a name.
        test.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('script').length"), 1 + blocks)
        test.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('script[type=\"application/json\"]').length"),
            blocks)
        test.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('img, b, iframe').length"), 0)
        # Self-contained: nothing was fetched.
        test.assertEqual(self.driver.execute_script(
            "return performance.getEntriesByType('resource').length"), 0)


class SnapshotBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="folvex-browser-")
        cls.driver = start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    def sample(self, entries=None):
        path = os.path.join(self.work, "sample-%s.html" % (entries or "small"))
        if not os.path.exists(path):
            args = [SAMPLE, "html", path] + ([str(entries)] if entries else [])
            subprocess.run(args, check=True, env=dict(os.environ, TZ="UTC0"))
        return SnapshotPage(self.driver, path)

    def test_hostile_names_show_as_text_and_run_nothing(self):
        page = self.sample()
        page.assert_no_script_ran(self)
        names = page.names()
        for name in ("</script><script>window.__pwned=1</script>",
                     "<img src=x onerror=window.__pwned=2>", "notes <b>bold</b>.md",
                     'quote"back\\\\slash', "line\\x0Abreak", "bad\\xFF"):
            self.assertIn(name, names)
        self.assertEqual(self.driver.find_element(By.ID, "heading").text, "/demo/Sample")

    def test_two_levels_open_and_folders_unfold(self):
        page = self.sample()
        names = page.names()
        # The listed folder's folders are open; the ones below them are folded.
        self.assertIn("a.txt", names)
        self.assertIn("2024/", names)
        self.assertNotIn("IMG_0001.JPG", names)
        page.unfold("2024/")
        self.assertIn("IMG_0001.JPG", page.names())
        page.unfold("2024/")
        self.assertNotIn("IMG_0001.JPG", page.names())

        self.driver.find_element(By.ID, "expand").click()
        self.assertIn("needle.txt", page.names())
        self.driver.find_element(By.ID, "collapse").click()
        self.assertEqual(page.names()[:2], ["Docs/", "Photos/"])
        self.assertNotIn("a.txt", page.names())

    def test_search_finds_names_with_their_path(self):
        page = self.sample()
        page.search("NEEDLE")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "1 match")
        self.assertEqual(page.row_texts(), ["[6.8K 2023-11-18T22:13:20+00:00]  "
                                            "Photos/2025/deep/needle.txt"])
        page.search("script")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "1 match")
        page.assert_no_script_ran(self)
        page.search("zzz")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "0 matches")

        # A result opens the tree where the entry is.
        page.search("needle")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "1 match")
        self.driver.find_element(By.CSS_SELECTOR, "#rows .result").click()
        hit = self.driver.find_element(By.CSS_SELECTOR, "#rows .row.hit .name")
        self.assertEqual(hit.text, "needle.txt")
        self.assertIn("deep/", page.names())

    def test_large_listing_draws_only_what_is_on_screen(self):
        page = self.sample(50000)
        rows = lambda: self.driver.execute_script(
            "return document.querySelectorAll('#rows .row').length")
        self.assertLess(rows(), 200)
        self.driver.find_element(By.ID, "expand").click()
        self.assertLess(rows(), 200)
        height = self.driver.execute_script(
            "return document.getElementById('spacer').offsetHeight")
        self.assertEqual(height, 50000 * 22)
        page.search("file47_19_49.txt")
        WebDriverWait(self.driver, 20).until(lambda d: page.status() == "1 match")
        self.assertEqual(page.names(), ["file47_19_49.txt"])

    def test_snapshot_of_a_folder_on_disk(self):
        folder = os.path.join(self.work, "disk")
        os.makedirs(os.path.join(folder, "Photos", "2024"))
        for name in (b"<script>alert(1)", b"<img src=x onerror=alert(2)>", b"bad\xffname",
                     b"Photos/2024/IMG_0001.JPG"):
            with open(os.path.join(os.fsencode(folder), name), "wb") as f:
                f.write(b"x" * 3000)
        path = os.path.join(self.work, "disk.html")
        rule = "</script><script>window.__pwned=3</script>"
        subprocess.run([FOLVEX_LIST, "--quiet", "--format", "html", "-h", "-D", "-e", "jpg,JPG",
                        "--rule-name", rule, folder, "-o", path], check=True)
        page = SnapshotPage(self.driver, path)
        page.assert_no_script_ran(self)
        self.assertEqual(self.driver.find_element(By.ID, "heading").text, folder)
        self.assertIn(rule, self.driver.find_element(By.ID, "facts").text)
        self.assertEqual(page.names(), ["Photos/", "2024/"])
        page.unfold("2024/")
        self.assertEqual(page.names(), ["Photos/", "2024/", "IMG_0001.JPG"])
        self.assertTrue(page.row_texts()[2].startswith("[2.9K 20"), page.row_texts())

        subprocess.run([FOLVEX_LIST, "--quiet", "--format", "html", folder, "-o", path], check=True)
        page = SnapshotPage(self.driver, path)
        page.assert_no_script_ran(self)
        page.search("<")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "2 matches")
        self.assertEqual(sorted(page.names()),
                         ["<img src=x onerror=alert(2)>", "<script>alert(1)"])
        page.search("\\xFF")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "1 match")
        self.assertEqual(page.names(), ["bad\\xFFname"])

    def test_facts_show_as_the_lists_brackets(self):
        # Inode, device, permissions, owner and size: the page's brackets
        # hold the list's fields with the list's widths.
        folder = os.path.join(self.work, "facts")
        os.makedirs(os.path.join(folder, "sub"))
        for name, mode in (("a.txt", 0o640), ("run.sh", 0o4755), ("sub/in.txt", 0o600)):
            with open(os.path.join(folder, name), "w") as f:
                f.write("x" * 1500)
            os.chmod(os.path.join(folder, name), mode)
        options = ["-p", "-u", "-g", "--inodes", "--device", "-h", "--si"]
        path = os.path.join(self.work, "facts.html")
        subprocess.run([FOLVEX_LIST, "--quiet", "--format", "html", *options, folder, "-o", path],
                       check=True)
        listed = subprocess.run([FOLVEX_LIST, "--quiet", "--charset", "utf-8", "--no-header",
                                 *options, folder], check=True,
                                stdout=subprocess.PIPE).stdout.decode("utf-8")
        brackets = {}
        for line in listed.splitlines()[1:]:
            details, name = line.lstrip("\u2502\u251c\u2514 \t").split("]  ")
            brackets[name.strip("<>")] = details + "]  "
        self.assertRegex(brackets["run.sh"], r"^\[ *\d+ +\d+ -rwsr-xr-x \S+ +\S+ +1\.5k\]  $")
        page = SnapshotPage(self.driver, path)
        page.assert_no_script_ran(self)
        # The listed folder's folders are open.
        texts = page.row_texts()
        for name in ("a.txt", "run.sh", "in.txt"):
            self.assertIn(brackets[name] + name, texts)


if __name__ == "__main__":
    SAMPLE = sys.argv[1]
    FOLVEX_LIST = sys.argv[2] if len(sys.argv) > 2 else None
    unittest.main(argv=[sys.argv[0], "-v"])
