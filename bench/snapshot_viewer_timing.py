#!/usr/bin/env python3
"""Times an HTML snapshot in headless chromium: load to first render, and a
search over every name.

usage: snapshot_viewer_timing.py SNAPSHOT.html QUERY [RUNS]

Prints the medians in milliseconds: first render (from the start of the
navigation to the first rows drawn, parsing the data included), the
search itself as the page measures it, and a search as the user sees it
(from the key press until the result count shows).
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
    first, parsed, search_page, search_seen, matches = [], [], [], [], ""
    try:
        for _ in range(runs):
            driver.get("file://" + path)
            WebDriverWait(driver, 120).until(
                lambda d: d.execute_script("return document.documentElement.dataset.ready === '1'"))
            timings = driver.execute_script("return window.snapshotTimings")
            first.append(timings["firstRender"])
            parsed.append(timings["parsed"])
            begun = time.perf_counter()
            driver.execute_script(
                "var box = document.getElementById('search'); box.value = arguments[0];"
                "box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}));", query)
            WebDriverWait(driver, 120).until(
                lambda d: d.find_element("id", "status").text.endswith(("match", "matches")))
            search_seen.append((time.perf_counter() - begun) * 1000)
            search_page.append(driver.execute_script("return window.snapshotTimings.lastSearch"))
            matches = driver.find_element("id", "status").text
    finally:
        driver.quit()
    print(f"first render   {statistics.median(first):8.0f} ms  (data parsed in "
          f"{statistics.median(parsed):.0f} ms)")
    print(f"search         {statistics.median(search_page):8.0f} ms  in the page, "
          f"{statistics.median(search_seen):.0f} ms until shown ({matches})")


if __name__ == "__main__":
    main()
