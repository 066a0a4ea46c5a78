#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Opens the recorder's status page in headless chromium (chromium-driver, Selenium) and checks
what a person would see: the value changing, the lamps, the link state and the chart drawn.

    browser_check.py URL SCREENSHOT.png [WIDTHxHEIGHT]

Exit 0 when every check passed, 1 with one line per failed check, 77 when chromium or its
driver is missing (the test then skips)."""
import shutil
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    sys.exit(77)

DEADLINE_S = 30


def wait_for(check, what):
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        result = check()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError(f"not seen within {DEADLINE_S} s: {what}")


def browser(profile, size):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--lang=en-GB",
                 f"--user-data-dir={profile}", f"--window-size={size}"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)


# Counts pixels of the chart that are not background: the grid, the band and the line.
DRAWN_PIXELS = """
const c = document.getElementById('chart');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let n = 0;
for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
return n;"""


def check_page(driver, url, screenshot):
    driver.get(url)
    value = driver.find_element("id", "value")
    first = wait_for(lambda: value.text if value.text not in ("", "—") else None, "a value")
    wait_for(lambda: value.text not in (first, "—"), "the value changing")
    wait_for(lambda: "connected" in driver.find_element("id", "link").get_attribute("class"),
             "the link shown as connected")
    lamps = [driver.find_element("id", name) for name in ("pk1", "pk2", "din1", "din2")]
    for lamp in lamps:
        if not lamp.is_displayed() or lamp.size["width"] == 0:
            raise AssertionError(f"lamp {lamp.get_attribute('id')} not shown")
    wait_for(lambda: any("on" in lamp.get_attribute("class").split() for lamp in lamps),
             "a lamp lit")
    chart = driver.find_element("id", "chart")
    wait_for(lambda: int(chart.get_attribute("data-columns")) > 0, "chart columns drawn")
    wait_for(lambda: driver.execute_script(DRAWN_PIXELS) > 500, "chart pixels drawn")
    records = driver.find_element("id", "records").text
    if not records.split(" ")[0].isdigit():
        raise AssertionError(f"record count not shown: {records!r}")
    if driver.find_element("id", "valueLabel").text != "Current reading":
        raise AssertionError("texts not in the browser's language (English)")
    driver.save_screenshot(screenshot)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        return 77
    size = sys.argv[3] if len(sys.argv) > 3 else "412,1100"
    with tempfile.TemporaryDirectory() as profile:
        driver = browser(profile, size.replace("x", ","))
        try:
            check_page(driver, sys.argv[1], sys.argv[2])
        except AssertionError as failure:
            print(f"browser check failed: {failure}")
            return 1
        finally:
            driver.quit()
    print("browser check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
