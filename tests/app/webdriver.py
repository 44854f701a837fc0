# SPDX-License-Identifier: Apache-2.0
# A small WebDriver client: Debian's chromedriver on a free local port,
# started and stopped by process id, driving Debian's headless Chromium
# with the page's own scripts turned off, so that what the tests see is what
# a browser without scripts gets. The standard library only.
import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Browser:
    def __init__(self, width=1200, height=1600):
        self.chromium = shutil.which("chromium") or os.environ.get("CHROMIUM", "")
        driver = shutil.which("chromedriver")
        if not self.chromium or not driver:
            raise WebDriverError("chromium and chromedriver are missing: apt-get install chromium chromium-driver")
        self.profile = tempfile.mkdtemp(prefix="kanaprint-chromium.")
        port = free_port()
        self.driver = subprocess.Popen([driver, f"--port={port}"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{port}"
        for _ in range(100):
            try:
                self._call("GET", "/status")
                break
            except (OSError, WebDriverError):
                time.sleep(0.1)
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={self.profile}", f"--window-size={width},{height}"]
        # Chromium starts as root only without its sandbox; users are not root.
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        options = {"binary": self.chromium, "args": args,
                   "prefs": {"profile.managed_default_content_settings.javascript": 2}}
        session = self._call("POST", "/session",
                             {"capabilities": {"alwaysMatch": {"goog:chromeOptions": options}}})
        self.session = f"/session/{session['sessionId']}"

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            raise WebDriverError(f"{method} {path}: {error.read().decode(errors='replace')[:500]}") from None

    def call(self, method, path, body=None):
        return self._call(method, self.session + path, body)

    def go(self, url):
        self.call("POST", "/url", {"url": url})

    def url(self):
        return self.call("GET", "/url")

    def source(self):
        return self.call("GET", "/source")

    def find(self, css):
        """The elements that match `css`, as WebDriver ids."""
        return [e[ELEMENT] for e in self.call("POST", "/elements", {"using": "css selector", "value": css})]

    def one(self, css):
        found = self.find(css)
        if len(found) != 1:
            raise WebDriverError(f"{len(found)} elements match {css}")
        return found[0]

    def type(self, css, text):
        self.call("POST", f"/element/{self.one(css)}/value", {"text": text})

    def clear(self, css):
        self.call("POST", f"/element/{self.one(css)}/clear", {})

    def click(self, css):
        self.call("POST", f"/element/{self.one(css)}/click", {})

    def attribute(self, element, name):
        return self.call("GET", f"/element/{element}/attribute/{name}")

    def text(self, css):
        return self.call("GET", f"/element/{self.one(css)}/text")

    def run(self, script, *args):
        """A script of the test's own, in the page; the page has none."""
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.call("GET", "/screenshot")))

    def close(self):
        try:
            self.call("DELETE", "")
        except (OSError, WebDriverError):
            pass
        self.driver.terminate()
        try:
            self.driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
            self.driver.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
