# SPDX-License-Identifier: Apache-2.0
# The preview page in a real browser without scripts: each document (UTF-8
# and Shift_JIS texts, a PNG and a JPEG picture, PWG raster) is uploaded
# with options chosen in the form, its pages appear as pictures as many as
# kanaprint-view finds in the printer data the page offers, the first
# picture's text alternative is the page's Japanese text, printing from the
# page delivers exactly those bytes to the file device, and the printed
# job's pages are linked from the jobs list. Each picture and raster sent
# over IPP prints the bytes of its preview, and a picture is linked from the
# jobs list too. A text job and a picture sent over IPP with options of
# their own and held show their pages from the jobs list, and released from
# there print the bytes their pages were drawn from. An upload over the
# limit is refused on the page and the application goes on serving. A PDF is
# refused with how to print it.
# Screenshots of each page go to SCREENSHOTS. Run by preview_test.sh.
import os
import re
import struct
import subprocess
import sys
import time
import urllib.parse
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import Browser, WebDriverError  # noqa: E402

APP = os.environ["APP_URL"]
PRINTER = os.environ["PRINTER"]
DEVICE = os.environ["DEVICE_DIR"]
VIEW = os.environ["KANAPRINT_VIEW"]
WORK = os.environ["WORK"]
SHOTS = os.environ["SCREENSHOTS"]
LIMIT = int(os.environ["UPLOAD_LIMIT"])
LOG = os.environ.get("SERVER_LOG", "")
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


def write_png(path, width, height, pixel, ppi):
    """A grey PNG of pixel(x, y), with its resolution in a pHYs chunk."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(pixel(x, y) for x in range(width)) for y in range(height))
    per_metre = round(ppi / 0.0254)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
                  + chunk(b"pHYs", struct.pack(">IIB", per_metre, per_metre, 1))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def stamp(x, y):
    """A seal of 3 x 1.5 inches at 180 ppi: a black frame, a grey ramp, a cross."""
    if x < 12 or y < 12 or x >= 528 or y >= 258:
        return 0
    if abs(x * 270 - y * 540) < 540 * 3 or abs(x * 270 - (269 - y) * 540) < 540 * 3:
        return 0
    return 255 - (x * 255) // 540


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
    # A picture at its own size, printed as bit images.
    seal = os.path.join(WORK, "seal.png")
    write_png(seal, 540, 270, stamp, 180)
    documents.append(("png", seal, {}, "(no text)"))
    # A JPEG, as Ghostscript draws it: a frame and a line, 2 x 1 inches at 180 dpi.
    path = os.path.join(WORK, "frame.jpg")
    subprocess.run(["gs", "-q", "-dSAFER", "-sDEVICE=jpeggray", "-r180", "-g360x180", "-o", path, "-c",
                    "0 setgray 2 setlinewidth 4 4 moveto 136 0 rlineto 0 64 rlineto -136 0 rlineto closepath"
                    " stroke 10 10 moveto 130 62 lineto stroke showpage"], check=True)
    documents.append(("jpeg", path, {}, "(no text)"))
    # PWG raster of two A4 pages, as a driverless CUPS queue sends a PDF: 8-bit
    # grey at 180 dpi, and 1-bit black at the resolution of the printer's default.
    pages = ("<< /PageSize [595 842] >> setpagedevice 0 setgray 4 setlinewidth"
             " 72 600 moveto 200 0 rlineto 0 100 rlineto -200 0 rlineto closepath stroke showpage"
             " 0.5 setgray 72 72 moveto 300 300 lineto 20 setlinewidth stroke showpage")
    for name, space, bits in (("pwg-grey", 18, 8), ("pwg-black", 3, 1)):
        path = os.path.join(WORK, f"{name}.pwg")
        subprocess.run(["gs", "-q", "-dSAFER", "-sDEVICE=pwgraster", "-r180", f"-dcupsColorSpace={space}",
                        f"-dcupsBitsPerColor={bits}", "-o", path, "-c", pages], check=True)
        documents.append((name, path, {"media": "iso_a4_210x297mm"}, "(no text)"))
    # The PNG at high quality (360 dpi) and turned a quarter to the left.
    documents.append(("png-turned", seal, {"print-quality": "high", "orientation-requested": "landscape"},
                      "(no text)"))
    return documents


def choose(browser, options):
    for name, value in options.items():
        if name == "copies":
            browser.clear("#copies")
            browser.type("#copies", value)
        else:
            browser.click(f"#{name} option[value='{value}']")


LOADED = ("return Array.from(document.querySelectorAll('.pages img'))"
          ".map(i => [i.src, i.complete, i.naturalWidth > 0]);")


def server_lines(url):
    """The log lines of the connections that asked for `url`."""
    target = urllib.parse.urlsplit(url)
    wanted = target.path + ("?" + target.query if target.query else "")
    try:
        with open(LOG, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError as error:
        return [f"(no log: {error})"]
    clients = {m.group(1) for line in lines if wanted in line for m in [re.search(r"\[Client (\d+)\]", line)] if m}
    return [line for line in lines
            if any(f"[Client {c}]" in line for c in clients)][-20:] or [f"(no request for {wanted} in the log)"]


def pictures_load(browser, label):
    """Whether every picture of the page loads. They load after the page, on
    a busy machine some time after. A picture that does not load is fetched
    by itself and the server's answer and log shown; the page is then looked
    at once more, as a reader would, and only a picture that fails again
    fails the test."""
    for look in (1, 2):
        wait_for(lambda: all(complete for _, complete, _ in browser.run(LOADED) or [["", False, False]]))
        states = browser.run(LOADED) or []
        failed = [src for src, _, loaded in states if not loaded]
        if states and not failed:
            if look == 2:
                print(f"NOTE: {label}: the pictures loaded when the page was looked at again", file=sys.stderr)
            return True
        for src in failed:
            try:
                answer = f"{len(fetch(src))} bytes"
            except OSError as error:
                answer = str(error)
            print(f"{label}: picture {src} did not load in the browser; fetched alone: {answer}", file=sys.stderr)
            print("\n".join(server_lines(src)), file=sys.stderr)
        if look == 1:
            browser.go(browser.url())
            wait_for(lambda: browser.find("#page-count"))
    return check(False, f"{label}: pictures that did not load: {failed or 'none on the page'}")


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
    if not pictures_load(browser, label):
        browser.screenshot(os.path.join(SHOTS, f"preview-{label}-failed.png"))
        return
    pictures = browser.find(".pages img")  # the page may have been loaded again
    # Every page has ink: the dots darker than mid-grey, counted in a canvas,
    # with the box around them and the picture's own size.
    shapes = browser.run("return Array.from(document.querySelectorAll('.pages img')).map(i => {"
                         " const c = document.createElement('canvas'); c.width = i.naturalWidth;"
                         " c.height = i.naturalHeight; const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
                         " const d = g.getImageData(0, 0, c.width, c.height).data; let n = 0;"
                         " let x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;"
                         " for (let k = 0; k < d.length; k += 4) if (d[k] < 128) { n++;"
                         "  const x = (k / 4) % c.width, y = Math.floor(k / 4 / c.width);"
                         "  x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y); }"
                         " return {ink: n, width: c.width, height: c.height,"
                         "         ink_width: x1 - x0 + 1, ink_height: y1 - y0 + 1}; });")
    check(shapes and all(shape["ink"] > 0 for shape in shapes), f"{label}: pages without ink: {shapes}")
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
    check(wait_for(lambda: delivered(device_file, data), 30),
          f"{label}: the device did not get the previewed bytes ({device_file})")
    print(f"{label}: {count} pages, {len(data)} bytes, printed as job {job.group(1) if job else '?'}")
    return job.group(1) if job else None, count, data, shapes[0] if shapes else None


def jobs_list_links(browser, job, count, data, _shape=None):
    """The jobs list links to the job's pages, drawn from the bytes it printed."""
    browser.go(f"{APP}/{PRINTER}/jobs")
    links = browser.find(f"a[href$='preview?job={job}']")
    if not check(len(links) == 1, f"the jobs list has {len(links)} links to the pages of job {job}"):
        return
    browser.screenshot(os.path.join(SHOTS, f"jobs-{job}.png"))
    browser.call("POST", f"/element/{links[0]}/click", {})
    check(wait_for(lambda: browser.find("#page-count")), f"the pages of job {job} did not appear")
    shown = len(browser.find(".pages img"))
    check(shown == count, f"the pages of job {job}: {shown} pictures, {count} were previewed")
    shown_data = fetch(browser.attribute(browser.one("#page-count a"), "href"))
    check(shown_data == data, f"the pages of job {job} are drawn from other bytes than it printed")
    browser.screenshot(os.path.join(SHOTS, f"preview-job-{job}.png"))


def picture_options(plain, turned):
    """The picture's options chosen in the form change its page: at high
    quality it is drawn at twice the dots, turned it stands on end."""
    if not check(plain and turned, "the picture's pages were not measured"):
        return
    check(plain["ink_width"] > plain["ink_height"], f"the picture lies wrong by default: {plain}")
    check(turned["ink_height"] > turned["ink_width"], f"the turned picture is not turned: {turned}")
    check(turned["width"] == 2 * plain["width"] and abs(turned["ink_height"] - 2 * plain["ink_width"]) <= 4,
          f"at high quality the picture has not twice the dots: {plain} and {turned}")


def send_job(document, document_format, job_name, job_attributes=()):
    """Sends `document` over IPP with Print-Job; the job's number, or None."""
    test = os.path.join(WORK, f"{job_name}.test")
    with open(test, "w", encoding="utf-8") as out:
        out.write("{\n  NAME \"Print-Job\"\n  OPERATION Print-Job\n  GROUP operation-attributes-tag\n"
                  "  ATTR charset attributes-charset utf-8\n  ATTR language attributes-natural-language en\n"
                  "  ATTR uri printer-uri $uri\n  ATTR name requesting-user-name $user\n"
                  f"  ATTR mimeMediaType document-format {document_format}\n  ATTR name job-name {job_name}\n")
        if job_attributes:
            out.write("  GROUP job-attributes-tag\n" + "".join(f"  ATTR {a}\n" for a in job_attributes))
        out.write("  FILE $filename\n  STATUS successful-ok\n  EXPECT job-id OF-TYPE integer\n}\n")
    printer_uri = f"{APP.replace('http://', 'ipp://')}/ipp/print/{PRINTER}"
    run = subprocess.run(["ipptool", "-tv", "-f", document, printer_uri, test], capture_output=True, text=True)
    job = re.search(r"job-id \(integer\) = (\d+)", run.stdout)
    if not check(run.returncode == 0 and job, f"{job_name} was not taken: {run.stdout[-500:]}"):
        return None
    return job.group(1)


def printed_over_ipp(document, document_format, previewed):
    """A document sent over IPP with the printer's defaults prints the bytes its
    preview showed; the job's number, or None."""
    name = "over-ipp-" + os.path.basename(document)
    job = send_job(document, document_format, name)
    if job:
        device_file = os.path.join(DEVICE, name + ".prn")
        check(wait_for(lambda: delivered(device_file, previewed), 30),
              f"{document} over IPP: the device did not get the bytes its preview showed")
    return job


def held_job(browser, document, document_format, name, attributes, expected_text, width=None):
    """A job sent held with options of its own shows its pages from the jobs
    list (the first picture `width` dots wide when given), and released from
    there it prints the bytes its pages were drawn from."""
    job = send_job(document, document_format, name, ("keyword job-hold-until indefinite",) + attributes)
    if not job:
        return
    browser.go(f"{APP}/{PRINTER}/jobs")
    if not check(len(browser.find(f"a[href$='preview?job={job}']")) == 1, f"held job {job} has no pages link"):
        return
    browser.screenshot(os.path.join(SHOTS, f"jobs-{name}.png"))
    browser.click(f"a[href$='preview?job={job}']")
    if not check(wait_for(lambda: browser.find("#page-count")), f"the pages of held job {job} did not appear"):
        return
    if not pictures_load(browser, f"held job {job}"):
        return
    pictures = browser.find(".pages img")
    check(pictures and expected_text in (browser.attribute(pictures[0], "alt") or ""),
          f"held job {job}: the first picture's text is not the job's")
    if width is not None:
        shown = browser.run("return document.querySelector('.pages img').naturalWidth;")
        check(shown == width, f"held job {job}: its first picture is {shown} dots wide, not {width}")
    browser.screenshot(os.path.join(SHOTS, f"preview-{name}.png"))
    data = fetch(browser.attribute(browser.one("#page-count a"), "href"))
    count = int(re.match(r"(\d+)", browser.text("#page-count")).group(1))
    check(view_pages(data, name) == count, f"held job {job}: kanaprint-view and the page count differ")
    # Released from the jobs list, it prints what its pages were drawn from.
    browser.go(f"{APP}/{PRINTER}/jobs")
    browser.click(f"form:has(input[name=job-id][value='{job}']) input[value='Release Job']")
    device_file = os.path.join(DEVICE, f"{name}.prn")
    check(wait_for(lambda: delivered(device_file, data), 30),
          f"held job {job}: the device did not get the bytes its pages show")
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


def refused(browser):
    """A PDF, which only a CUPS queue turns into pages for the printer, is
    refused with a message that says how to print it, and no pages."""
    path = os.path.join(WORK, "letter.pdf")
    with open(path, "wb") as out:
        out.write(b"%PDF-1.4\n%%EOF\n")
    browser.go(f"{APP}/{PRINTER}/preview")
    browser.type("#file", path)
    browser.click("button[value=preview]")
    message = wait_for(lambda: browser.find(".banner") and browser.text(".banner"), 30)
    check(message and "CUPS queue" in message, f"a PDF: the page says {message!r}")
    check(not browser.find(".pages img"), "a PDF shows pages")
    browser.screenshot(os.path.join(SHOTS, "preview-pdf.png"))


def main():
    os.makedirs(SHOTS, exist_ok=True)
    try:
        browser = Browser()
    except WebDriverError as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    try:
        printed = None
        shapes = {}
        for label, path, options, text in make_documents():
            result = preview_and_print(browser, label, path, options, text)
            shapes[label] = result[3] if result else None
            formats = {"png": "image/png", "jpeg": "image/jpeg", "pwg-grey": "image/pwg-raster",
                       "pwg-black": "image/pwg-raster"}
            if label in formats and result:
                # Printed as a job of its own format, a picture is linked from the jobs list as the
                # text job is; PAPPL prints raster as it comes and keeps no document to draw.
                job = printed_over_ipp(path, formats[label], result[2])
                if job and not label.startswith("pwg"):
                    jobs_list_links(browser, job, result[1], result[2])
            elif result and label != "png-turned":
                printed = result
        if printed and printed[0]:
            jobs_list_links(browser, *printed)
        picture_options(shapes.get("png"), shapes.get("png-turned"))
        held_job(browser, os.path.join(WORK, "ledger.utf-8.txt"), "text/plain", "held-ledger",
                 ("keyword media jis_b5_182x257mm", "integer lines-per-inch 8", "keyword kanji-typeface gothic"),
                 "連続伝票の明細行")
        # A picture at high quality (360 dpi) on A4: its page is 2976 dots wide.
        held_job(browser, os.path.join(WORK, "seal.png"), "image/png", "held-seal",
                 ("keyword media iso_a4_210x297mm", "enum print-quality 5", "enum orientation-requested 4"),
                 "(no text)", 2976)
        refused(browser)
        too_large(browser)
    except WebDriverError as error:
        check(False, str(error))
    finally:
        browser.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
