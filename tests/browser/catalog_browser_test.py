#!/usr/bin/env python3
"""Pages of several roots in headless chromium: a catalog of snapshots, a
comparison, several folders in one page; ordering by column and the dark
preference.

usage: catalog_browser_test.py FOLVEX_LIST
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from snapshot_browser_test import SnapshotPage, start_browser

FOLVEX_LIST = None
HOSTILE_A = "<img src=x onerror=alert(1)>"
# Markup that would change how a script block is read, in a name, and a
# closing script tag in a listed folder's path (a name holds no slash): both
# come in a snapshot written here.
HOSTILE_B = "<!--<script>window.__pwned=1"
HOSTILE_PATH = "/media/usb/</script><script>window.__pwned=1</script>"


def folvex(*args):
    return subprocess.run([FOLVEX_LIST, "--quiet", *args], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


def write(path, data=b""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class CatalogBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="folvex-catalog-")
        cls.driver = start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.work, name)

    def open(self, path):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        return SnapshotPage(self.driver, path)

    def results(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#rows .row.result'))"
            ".map(function (e) { return e.textContent; })")

    def catalog(self):
        disk = self.path("DiskA")
        write(os.path.join(disk, "report.txt"), b"1")
        write(os.path.join(disk, "docs", "report-old.txt"), b"22")
        write(os.path.join(disk, HOSTILE_A), b"")
        a = self.path("a.json")
        self.assertEqual(folvex("-J", "-s", disk, "-o", a).returncode, 0)
        b = self.path("b.json")
        with open(b, "w", encoding="utf-8") as f:
            json.dump([{"type": "directory", "name": HOSTILE_PATH, "created": "2024-03-05T09:07:00",
                        "drive": {"label": "USB <b>Stick</b>", "size": 16 * 2**30},
                        "contents": [
                            {"type": "directory", "name": "old", "contents": [
                                {"type": "file", "name": "Report.TXT"}]},
                            {"type": "file", "name": HOSTILE_B}]},
                       {"type": "report", "directories": 2, "files": 2}], f)
        page = self.path("catalog.html")
        run = folvex("--catalog", a, b, "-o", page)
        self.assertEqual(run.returncode, 0, run.stderr)
        return page

    def test_catalog_searches_every_snapshot(self):
        page = self.open(self.catalog())
        page.assert_no_script_ran(self, blocks=2)
        # A root row per snapshot, with its snapshot, drive and date.
        roots = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#rows .rootrow'))"
            ".map(function (e) { return e.textContent; })")
        self.assertEqual(len(roots), 2, roots)
        self.assertTrue(roots[0].startswith("\u25be" + self.path("DiskA")), roots)
        self.assertIn("a.json", roots[0])
        self.assertIn("/media/usb", roots[1])
        self.assertIn("drive USB <b>Stick</b>", roots[1])
        self.assertIn("16.0 GiB", roots[1])
        self.assertIn("2024-03-05 09:07", roots[1])

        page.search("report")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "3 matches")
        self.assertEqual(sorted(self.results()),
                         sorted(["[          1]  a.json: report.txt",
                                 "[          2]  a.json: docs/report-old.txt",
                                 "b.json: old/Report.TXT"]))

        # The hostile names of both, as text.
        page.search("<")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "2 matches")
        self.assertEqual(sorted(page.names()), sorted([HOSTILE_A, HOSTILE_B]))
        page.assert_no_script_ran(self, blocks=2)

        # A match opens its snapshot's tree where it is.
        page.search("Report.TXT")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "2 matches")
        for row in self.driver.find_elements(By.CSS_SELECTOR, "#rows .row.result"):
            if row.text.startswith("b.json"):
                row.click()
                break
        hit = self.driver.find_element(By.CSS_SELECTOR, "#rows .row.hit .name").text
        self.assertEqual(hit, "Report.TXT")

    def test_dark_and_light_preference(self):
        path = self.catalog()
        colours = {}
        for scheme in ("light", "dark"):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            SnapshotPage(self.driver, path)
            colours[scheme] = self.driver.execute_script(
                "var s = getComputedStyle(document.body); return [s.backgroundColor, s.color];")
        self.assertEqual(colours["light"], ["rgb(251, 251, 252)", "rgb(29, 35, 48)"])
        self.assertEqual(colours["dark"], ["rgb(21, 24, 30)", "rgb(221, 227, 238)"])

    def test_comparison_marks_and_filters_by_kind(self):
        folder = self.path("Cmp")
        write(os.path.join(folder, "keep", "old.txt"), b"old")
        write(os.path.join(folder, "keep", "same.txt"), b"same")
        write(os.path.join(folder, "grow.txt"), b"1")
        before = self.path("before.json")
        self.assertEqual(folvex("-J", "-s", folder, "-o", before).returncode, 0)
        os.remove(os.path.join(folder, "keep", "old.txt"))
        write(os.path.join(folder, "new " + HOSTILE_A), b"new")
        with open(os.path.join(folder, "grow.txt"), "ab") as f:
            f.write(b"23")
        path = self.path("changes.html")
        run = folvex("--diff", before, folder, "--format", "html", "-o", path)
        self.assertEqual(run.returncode, 1, run.stderr)
        page = self.open(path)
        page.assert_no_script_ran(self)

        def marked():
            return self.driver.execute_script(
                "return Array.from(document.querySelectorAll('#rows .row'))"
                ".map(function (e) { var m = e.querySelector('.mark');"
                " return (m ? m.textContent : '') + e.querySelector('.name').textContent; })")

        self.assertEqual(marked(), ["~grow.txt", " keep/", "-old.txt", "+new " + HOSTILE_A])
        colour = self.driver.execute_script(
            "return ['added', 'removed', 'changed'].map(function (k) {"
            " return getComputedStyle(document.querySelector('#rows .mark-' + k)).color; })")
        self.assertEqual(len(set(colour)), 3, colour)
        # Only what was removed: the folder it was in stays as the way there.
        for kind in ("+", "~"):
            self.driver.find_element(By.CSS_SELECTOR, "#kinds input[data-kind='%s']" % kind).click()
        self.assertEqual(marked(), [" keep/", "-old.txt"])
        # Unchanged alone: the folder, which is unchanged itself.
        self.driver.find_element(By.CSS_SELECTOR, "#kinds input[data-kind='-']").click()
        self.assertEqual(marked(), [" keep/"])
        # Added alone.
        self.driver.find_element(By.CSS_SELECTOR, "#kinds input[data-kind='']").click()
        self.driver.find_element(By.CSS_SELECTOR, "#kinds input[data-kind='+']").click()
        self.assertEqual(marked(), ["+new " + HOSTILE_A])

    def test_comparison_names_both_sides_once_with_size_and_date(self):
        # Guards against a header that repeats the folder and tells neither
        # side's size nor date.
        folder = self.path("Sides")
        write(os.path.join(folder, "a.txt"), b"12345")
        write(os.path.join(folder, "sub", "b.txt"), b"x" * 3000)
        before = self.path("sides-before.json")
        self.assertEqual(folvex("-J", "-s", folder, "-o", before).returncode, 0)
        write(os.path.join(folder, "c.txt"), b"new")
        after = self.path("sides-after.json")
        self.assertEqual(folvex("-J", "-s", folder, "-o", after).returncode, 0)
        path = self.path("sides.html")
        run = folvex("--diff", before, folder, "--format", "html", "-o", path)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.open(path)

        def stated(snapshot):
            """The snapshot's date in the page's form and its sizes summed."""
            with open(snapshot, encoding="utf-8") as f:
                root = json.load(f)[0]
            total = 0
            stack = [root]
            while stack:
                entry = stack.pop()
                total += entry["size"]
                stack.extend(entry.get("contents", []))
            return root["created"][:16].replace("T", " "), total

        def size_text(n):
            # As the page writes it: 1024-based, one decimal, and the bytes.
            units, value, i = ["bytes", "KiB", "MiB"], float(n), 0
            while value >= 1024 and i < len(units) - 1:
                value, i = value / 1024, i + 1
            shown = "%.1f %s" % (value, units[i]) if i else "%d bytes" % n
            return shown + (" (%d bytes)" % n if n >= 1024 else "")

        facts = dict(self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#facts div')).map(function (d) {"
            " return [d.querySelector('dt').textContent, d.querySelector('dd').textContent]; })"))
        self.assertEqual(self.driver.find_element(By.ID, "heading").text, folder)
        header = self.driver.find_element(By.TAG_NAME, "header").text
        self.assertEqual(header.count(folder), 1, header)
        older_date, older_size = stated(before)
        self.assertEqual(facts["Older"],
                         "sides-before.json, %s, %s" % (older_date, size_text(older_size)))
        _, newer_size = stated(after)
        self.assertRegex(facts["Newer"], r"^the folder, walked, \d{4}-\d\d-\d\d \d\d:\d\d, " +
                         re.escape(size_text(newer_size)) + "$")
        self.assertIn("Compared", facts)
        self.assertNotIn("Compared with", facts)

    def test_entries_order_by_clicking_a_column(self):
        folder = self.path("Sizes")
        for name, size, age in (("b-mid", 20, 3), ("a-small", 5, 1), ("C-big", 900, 2)):
            write(os.path.join(folder, name), b"x" * size)
            os.utime(os.path.join(folder, name), (1_600_000_000 + age * 86400,) * 2)
        path = self.path("sizes.html")
        self.assertEqual(folvex("--format", "html", "-s", "-D", folder, "-o", path).returncode, 0)
        page = self.open(path)
        self.assertEqual(page.names(), ["a-small", "b-mid", "C-big"])
        button = {k: self.driver.find_element(By.CSS_SELECTOR, "#columns button[data-sort=%s]" % k)
                  for k in ("name", "size", "time")}
        button["size"].click()
        self.assertEqual(page.names(), ["a-small", "b-mid", "C-big"])
        button["size"].click()
        self.assertEqual(page.names(), ["C-big", "b-mid", "a-small"])
        self.assertEqual(button["size"].get_attribute("aria-sort"), "descending")
        button["time"].click()
        self.assertEqual(page.names(), ["a-small", "C-big", "b-mid"])
        button["name"].click()
        button["name"].click()
        self.assertEqual(page.names(), ["C-big", "b-mid", "a-small"])

    def test_several_folders_make_one_page(self):
        first = self.path("One")
        second = self.path("Two")
        write(os.path.join(first, "shared.txt"))
        write(os.path.join(second, "sub", "shared.txt"))
        path = self.path("two.html")
        run = folvex("--format", "html", first, second, "-o", path)
        self.assertEqual(run.returncode, 0, run.stderr)
        page = self.open(path)
        page.assert_no_script_ran(self, blocks=2)
        self.assertEqual(page.names(), [first, "shared.txt", second, "sub/"])
        page.search("shared")
        WebDriverWait(self.driver, 10).until(lambda d: page.status() == "2 matches")
        self.assertEqual(sorted(self.results()),
                         ["One: shared.txt", "Two: sub/shared.txt"])


if __name__ == "__main__":
    FOLVEX_LIST = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])
