#!/usr/bin/env python3
"""Times a page of several roots (a catalog) in headless chromium: load to the
first rows on screen, making the search index, and a search over every name
of every root.

usage: catalog_viewer_timing.py PAGE.html QUERY [RUNS]

Prints the medians in milliseconds: first rows (from the start of the
navigation until the first rows are drawn, the data block parsed), the data
block's parse alone, the search index (made after the first rows show), and
a search as the page measures it and as the user sees it (from the key press
until the result count shows).
"""

import shutil
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def main():
    path, query = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1200,900"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    first, parsed, indexed, search_page, search_seen, matches = [], [], [], [], [], ""
    try:
        for _ in range(runs):
            driver.get("file://" + path)
            WebDriverWait(driver, 300).until(
                lambda d: d.execute_script("return document.documentElement.dataset.ready === '1'"))
            timings = driver.execute_script("return window.snapshotTimings")
            first.append(timings["firstRender"])
            parsed.append(timings["parsed"])
            WebDriverWait(driver, 300).until(
                lambda d: d.execute_script("return document.documentElement.dataset.indexed === '1'"))
            indexed.append(driver.execute_script("return window.snapshotTimings.indexed"))
            begun = time.perf_counter()
            driver.execute_script(
                "var box = document.getElementById('search'); box.value = arguments[0];"
                "box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}));", query)
            WebDriverWait(driver, 300).until(
                lambda d: d.find_element("id", "status").text.endswith(("match", "matches")))
            search_seen.append((time.perf_counter() - begun) * 1000)
            search_page.append(driver.execute_script("return window.snapshotTimings.lastSearch"))
            matches = driver.find_element("id", "status").text
    finally:
        driver.quit()
    print(f"first rows     {statistics.median(first):8.0f} ms  (data parsed in "
          f"{statistics.median(parsed):.0f} ms)")
    print(f"search index   {statistics.median(indexed):8.0f} ms  (after the first rows)")
    print(f"search         {statistics.median(search_page):8.0f} ms  in the page, "
          f"{statistics.median(search_seen):.0f} ms until shown ({matches})")


if __name__ == "__main__":
    main()
