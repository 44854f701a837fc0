# SPDX-License-Identifier: Apache-2.0
# The preview page in a real browser without scripts: each document is
# uploaded with options chosen in the form, its pages appear as pictures as
# many as kanaprint-view finds in the printer data the page offers, the
# first picture's text alternative is the page's Japanese text, printing
# from the page delivers exactly those bytes to the file device, and the
# printed job's pages are linked from the jobs list. A text job sent over
# IPP with its own options and held shows its pages from the jobs list, and
# released from there it prints the bytes its pages were drawn from. An
# upload over the limit is refused on the page and the application goes on
# serving.
# Screenshots of each page go to SCREENSHOTS. Run by preview_test.sh.
import os
import re
import subprocess
import sys
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import Browser, WebDriverError  # noqa: E402

APP = os.environ["APP_URL"]
PRINTER = os.environ["PRINTER"]
DEVICE = os.environ["DEVICE_DIR"]
VIEW = os.environ["KANAPRINT_VIEW"]
WORK = os.environ["WORK"]
SHOTS = os.environ["SCREENSHOTS"]
LIMIT = int(os.environ["UPLOAD_LIMIT"])
FIXTURES = os.path.dirname(os.path.abspath(__file__))

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}", file=sys.stderr)
    return condition


def wait_for(predicate, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    return None


def delivered(device_file, data):
    """Whether the device's file for a job holds `data`."""
    try:
        with open(device_file, "rb") as f:
            return f.read() == data
    except OSError:
        return False


def fetch(path):
    with urllib.request.urlopen(urllib.parse.urljoin(APP, path), timeout=30) as answer:
        return answer.read()


def view_pages(data, name):
    """The number of pages kanaprint-view draws of `data`."""
    folder = os.path.join(WORK, f"view-{name}")
    source = os.path.join(WORK, f"{name}.prn")
    with open(source, "wb") as out:
        out.write(data)
    subprocess.run([VIEW, "--out", folder, source], check=True, stdout=subprocess.DEVNULL)
    return len([f for f in os.listdir(folder) if re.fullmatch(r"page-\d+\.png", f)])


def make_documents():
    with open(os.path.join(FIXTURES, "japanese.utf-8.txt"), encoding="utf-8") as f:
        invoice = f.read()
    documents = []
    path = os.path.join(WORK, "invoice.utf-8.txt")
    with open(path, "w", encoding="utf-8") as out:
        out.write(invoice)
    documents.append(("utf-8", path, {}, "請求書"))
    path = os.path.join(WORK, "invoice.shift_jis.txt")
    with open(path, "w", encoding="shift_jis") as out:
        out.write(invoice)
    documents.append(("shift_jis", path, {"kanji-code": "shift_jis"}, "請求書"))
    # Many lines on B5 at 8 lines an inch, twice: several pages, each copy printed.
    path = os.path.join(WORK, "ledger.utf-8.txt")
    with open(path, "w", encoding="utf-8") as out:
        for line in range(1, 151):
            out.write(f"{line:3d} 連続伝票の明細行 品番 A-{line:04d}\n")
    documents.append(("ledger", path, {"media": "jis_b5_182x257mm", "lines-per-inch": "8", "copies": "2"},
                      "連続伝票の明細行"))
    return documents


def choose(browser, options):
    for name, value in options.items():
        if name == "copies":
            browser.clear("#copies")
            browser.type("#copies", value)
        else:
            browser.click(f"#{name} option[value='{value}']")


def preview_and_print(browser, label, path, options, expected_text):
    browser.go(f"{APP}/{PRINTER}/preview")
    browser.type("#file", path)
    choose(browser, options)
    browser.click("button[value=preview]")
    if not check(wait_for(lambda: browser.find("#page-count")), f"{label}: no page count on the page"):
        browser.screenshot(os.path.join(SHOTS, f"preview-{label}-failed.png"))
        return
    count_text = browser.text("#page-count")
    match = re.match(r"(\d+) pages?", count_text)
    count = int(match.group(1)) if match else -1
    pictures = browser.find(".pages img")
    check(count > 0 and len(pictures) == count, f"{label}: {len(pictures)} pictures for \"{count_text}\"")
    loaded = browser.run("return Array.from(document.querySelectorAll('.pages img'))"
                         ".map(i => i.complete && i.naturalWidth > 0);")
    check(loaded and all(loaded), f"{label}: pictures that did not load: {loaded}")
    # Every page has ink: the dots darker than mid-grey, counted in a canvas.
    ink = browser.run("return Array.from(document.querySelectorAll('.pages img')).map(i => {"
                      " const c = document.createElement('canvas'); c.width = i.naturalWidth;"
                      " c.height = i.naturalHeight; const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
                      " const d = g.getImageData(0, 0, c.width, c.height).data; let n = 0;"
                      " for (let k = 0; k < d.length; k += 4) if (d[k] < 128) n++; return n; });")
    check(ink and all(n > 0 for n in ink), f"{label}: pages without ink: {ink}")
    alt = browser.attribute(pictures[0], "alt") if pictures else ""
    check(expected_text in (alt or ""), f"{label}: the first picture's text is {alt!r}")
    browser.screenshot(os.path.join(SHOTS, f"preview-{label}.png"))

    data_link = browser.attribute(browser.one("#page-count a"), "href")
    data = fetch(data_link)
    check(len(data) > 0, f"{label}: no printer data")
    drawn = view_pages(data, label)
    check(drawn == count, f"{label}: kanaprint-view draws {drawn} pages, the page shows {count}")

    browser.click("button[value=print]")
    banner = wait_for(lambda: "print as job" in browser.source() and browser.text(".banner"))
    check(banner, f"{label}: printing from the page said nothing")
    job = re.search(r"job (\d+)", banner or "")
    device_file = os.path.join(DEVICE, os.path.basename(path) + ".prn")
    check(wait_for(lambda: delivered(device_file, data), 30), f"{label}: the device did not get the previewed bytes ({device_file})")
    print(f"{label}: {count} pages, {len(data)} bytes, printed as job {job.group(1) if job else '?'}")
    return job.group(1) if job else None, count


def jobs_list_links(browser, job, count):
    browser.go(f"{APP}/{PRINTER}/jobs")
    links = browser.find(f"a[href$='preview?job={job}']")
    if not check(len(links) == 1, f"the jobs list has {len(links)} links to the pages of job {job}"):
        return
    browser.screenshot(os.path.join(SHOTS, "jobs.png"))
    browser.call("POST", f"/element/{links[0]}/click", {})
    check(wait_for(lambda: browser.find("#page-count")), "the job's pages did not appear")
    shown = len(browser.find(".pages img"))
    check(shown == count, f"the pages of job {job}: {shown} pictures, {count} were previewed")


HELD_TEST = """{
  NAME "Print-Job held, with options of its own"
  OPERATION Print-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR language attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  ATTR mimeMediaType document-format text/plain
  ATTR name job-name held-ledger
  GROUP job-attributes-tag
  ATTR keyword job-hold-until indefinite
  ATTR keyword media jis_b5_182x257mm
  ATTR integer lines-per-inch 8
  ATTR keyword kanji-typeface gothic
  FILE $filename
  STATUS successful-ok
  EXPECT job-id OF-TYPE integer
}
"""


def held_job(browser, document):
    test = os.path.join(WORK, "held.test")
    with open(test, "w", encoding="utf-8") as out:
        out.write(HELD_TEST)
    printer_uri = f"{APP.replace('http://', 'ipp://')}/ipp/print/{PRINTER}"
    run = subprocess.run(["ipptool", "-tv", "-f", document, printer_uri, test], capture_output=True, text=True)
    job = re.search(r"job-id \(integer\) = (\d+)", run.stdout)
    if not check(run.returncode == 0 and job, f"the held job was not taken: {run.stdout[-500:]}"):
        return
    job = job.group(1)
    browser.go(f"{APP}/{PRINTER}/jobs")
    if not check(len(browser.find(f"a[href$='preview?job={job}']")) == 1, f"held job {job} has no pages link"):
        return
    browser.screenshot(os.path.join(SHOTS, "jobs-held.png"))
    browser.click(f"a[href$='preview?job={job}']")
    if not check(wait_for(lambda: browser.find("#page-count")), f"the pages of held job {job} did not appear"):
        return
    pictures = browser.find(".pages img")
    check(pictures and "連続伝票の明細行" in (browser.attribute(pictures[0], "alt") or ""),
          f"held job {job}: the first picture's text is not the job's")
    browser.screenshot(os.path.join(SHOTS, "preview-held-job.png"))
    data = fetch(browser.attribute(browser.one("#page-count a"), "href"))
    count = int(re.match(r"(\d+)", browser.text("#page-count")).group(1))
    check(view_pages(data, "held") == count, f"held job {job}: kanaprint-view and the page count differ")
    # Released from the jobs list, it prints what its pages were drawn from.
    browser.go(f"{APP}/{PRINTER}/jobs")
    browser.click(f"form:has(input[name=job-id][value='{job}']) input[value='Release Job']")
    device_file = os.path.join(DEVICE, "held-ledger.prn")
    check(wait_for(lambda: delivered(device_file, data), 30), f"held job {job}: the device did not get the bytes its pages show")
    print(f"held job {job}: {count} pages, {len(data)} bytes, released")


def too_large(browser):
    path = os.path.join(WORK, "too-large.txt")
    with open(path, "w", encoding="utf-8") as out:
        out.write("あ" * (LIMIT // 3 + 1000))
    browser.go(f"{APP}/{PRINTER}/preview")
    browser.type("#file", path)
    browser.click("button[value=preview]")
    message = wait_for(lambda: browser.find(".banner") and browser.text(".banner"), 30)
    check(message and f"larger than the {LIMIT} bytes" in message, f"over the limit: the page says {message!r}")
    browser.screenshot(os.path.join(SHOTS, "preview-too-large.png"))
    # The application goes on serving.
    browser.go(f"{APP}/{PRINTER}/preview")
    check(len(browser.find("#file")) == 1, "after the refused upload the preview page is gone")
    check(b"kanaprint" in fetch(f"{APP}/"), "after the refused upload the home page is gone")


def main():
    os.makedirs(SHOTS, exist_ok=True)
    try:
        browser = Browser()
    except WebDriverError as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    try:
        printed = None
        for label, path, options, text in make_documents():
            result = preview_and_print(browser, label, path, options, text)
            printed = result or printed
        if printed and printed[0]:
            jobs_list_links(browser, *printed)
        held_job(browser, os.path.join(WORK, "ledger.utf-8.txt"))
        too_large(browser)
    except WebDriverError as error:
        check(False, str(error))
    finally:
        browser.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
