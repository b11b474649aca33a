#!/usr/bin/env python3
"""Makes the screenshots of a catalog and a comparison for the docs, in
headless chromium, from small sample folders made here.

usage: catalog_screenshots.py FOLVEX_LIST OUTPUT_FOLDER

Writes OUTPUT_FOLDER/catalog.png (a catalog of three snapshots),
OUTPUT_FOLDER/catalog-search.png (the same, searched) and OUTPUT_FOLDER/diff-html.png (what changed in a folder since its
snapshot).
"""

import os
import shutil
import subprocess
import sys
import tempfile

from selenium.webdriver.support.ui import WebDriverWait

from snapshot_browser_test import SnapshotPage, start_browser

DAY = 86400
BASE = 1_709_600_000  # March 2024


def write(path, size, age_days=0):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"x" * size)
    os.utime(path, (BASE - age_days * DAY,) * 2)


def drive(root, files):
    for name, size, age in files:
        write(os.path.join(root, name), size, age)


def main():
    folvex, out = sys.argv[1], os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="folvex-shots-")
    try:
        disks = {
            "Backup-2023": [("Photos/2023/Holiday/IMG_0412.JPG", 3_120_000, 200),
                            ("Photos/2023/Holiday/IMG_0413.JPG", 2_980_000, 200),
                            ("Documents/Taxes/report-2023.pdf", 412_000, 40),
                            ("Documents/letter.odt", 18_000, 90),
                            ("Music/Album/01 Intro.flac", 24_000_000, 300)],
            "Archive-DVD": [("Projects/site/index.html", 4_200, 900),
                            ("Projects/site/report.css", 1_900, 900),
                            ("Scans/report-card-1998.png", 820_000, 1200)],
            "NAS-share": [("team/reports/q1-report.xlsx", 56_000, 20),
                          ("team/reports/q2-report.xlsx", 61_000, 5),
                          ("team/notes.txt", 900, 2)],
        }
        snapshots = []
        for name, files in disks.items():
            root = os.path.join(work, name)
            drive(root, files)
            path = os.path.join(work, name.lower() + ".json")
            subprocess.run([folvex, "--quiet", "-J", "-s", "-D", root, "-o", path], check=True)
            snapshots.append(path)
        catalog = os.path.join(work, "catalog.html")
        subprocess.run([folvex, "--quiet", "--catalog", *snapshots, "-o", catalog], check=True)

        # A folder compared with its snapshot of a month before.
        project = os.path.join(work, "Project")
        drive(project, [("src/main.c", 4_100, 40), ("src/util.c", 2_200, 40),
                        ("src/old_parser.c", 7_300, 40), ("docs/guide.md", 9_000, 40),
                        ("README.md", 1_200, 40), ("build.sh", 600, 40)])
        old = os.path.join(work, "project-march.json")
        subprocess.run([folvex, "--quiet", "-J", "-s", "-D", project, "-o", old], check=True)
        os.remove(os.path.join(project, "src", "old_parser.c"))
        write(os.path.join(project, "src", "parser.c"), 8_800, 1)
        write(os.path.join(project, "src", "main.c"), 4_650, 1)
        write(os.path.join(project, "docs", "changes.md"), 1_400, 1)
        diff = os.path.join(work, "changes.html")
        subprocess.run([folvex, "--quiet", "--diff", old, project, "--format", "html", "-s", "-D",
                        "--all", "-o", diff])

        driver = start_browser()
        try:
            driver.set_window_size(1100, 560)
            page = SnapshotPage(driver, catalog)
            driver.save_screenshot(os.path.join(out, "catalog.png"))
            page.search("report")
            WebDriverWait(driver, 10).until(lambda d: page.status().endswith("matches"))
            driver.save_screenshot(os.path.join(out, "catalog-search.png"))
            SnapshotPage(driver, diff)
            driver.save_screenshot(os.path.join(out, "diff-html.png"))
        finally:
            driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
