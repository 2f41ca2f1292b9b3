#!/usr/bin/env python3
"""Opens an issue's web page in headless Chromium (file://), types into its
search field, and prints as JSON what a reader sees: the console errors and
exceptions, whether the search field shows, the visible ads before searching
and after typing each query, and optionally saves a screenshot the size of a
phone's screen.

Chromium is driven through the DevTools protocol over a pipe
(--remote-debugging-pipe: commands on fd 3, replies on fd 4, each ended by
NUL), so nothing but Chromium and Python is needed.

usage: browse_web_issue.py CHROMIUM PAGE.html SCREENSHOT.png|- QUERY...
"""
import base64
import fcntl
import json
import os
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, program, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # Chromium reads fd 3 and writes fd 4.
        # (first moved out of the way, so that neither is already 3 or 4).
        def fds():
            high_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            high_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)
        self.process = subprocess.Popen(
            [program, "--headless", "--disable-gpu", "--no-sandbox", "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "--no-first-run", "--disable-extensions",
             "--allow-file-access-from-files", "about:blank"],
            preexec_fn=fds, close_fds=False,
            stdout=subprocess.DEVNULL, stderr=None if os.environ.get("BROWSE_DEBUG") else subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed the pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(i)
            self.events.append(self.read_message())
        raise RuntimeError("no " + method)

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


VISIBLE_ADS = """Array.from(document.querySelectorAll('.ad'))
  .filter(function (e) { return e.offsetParent !== null; })
  .map(function (e) { return e.textContent; })"""


def main():
    program, page, screenshot = sys.argv[1:4]
    queries = sys.argv[4:]
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(program, profile)
        try:
            target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Page", "Runtime", "Log"):
                browser.send(domain + ".enable", session=session)
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}, session)
            browser.send("Page.navigate", {"url": "file://" + os.path.abspath(page)}, session)
            browser.wait_event("Page.loadEventFired")

            def evaluate(expression):
                result = browser.send("Runtime.evaluate",
                                      {"expression": expression, "returnByValue": True}, session)
                if "exceptionDetails" in result:
                    raise RuntimeError(json.dumps(result["exceptionDetails"]))
                return result["result"].get("value")

            seen = {"searchShown": evaluate("!document.getElementById('search').hidden"),
                    "before": evaluate(VISIBLE_ADS), "after": {}}
            for query in queries:
                evaluate("(function (q) { var f = document.getElementById('q'); f.value = q;"
                         " f.dispatchEvent(new Event('input')); })(%s)" % json.dumps(query))
                seen["after"][query] = {
                    "ads": evaluate(VISIBLE_ADS),
                    "headings": evaluate("Array.from(document.querySelectorAll('section.rubric'))"
                                         ".filter(function (s) { return !s.hidden; })"
                                         ".map(function (s) { return s.id; })"),
                    "nothingFound": evaluate("!document.getElementById('none').hidden")}
            if screenshot != "-":
                evaluate("(function () { var f = document.getElementById('q'); f.value = '';"
                         " f.dispatchEvent(new Event('input')); })()")
                shot = browser.send("Page.captureScreenshot", {"format": "png"}, session)
                with open(screenshot, "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
            # What went wrong on the page: exceptions, console errors, log errors.
            errors = []
            for event in browser.events:
                method, params = event.get("method"), event.get("params", {})
                if method == "Runtime.exceptionThrown":
                    errors.append(params["exceptionDetails"].get("text", "exception"))
                elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                    errors.append("console: " + json.dumps(params.get("args")))
                elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                    errors.append("log: " + params["entry"].get("text", ""))
            seen["errors"] = errors
        finally:
            browser.close()
    print(json.dumps(seen, ensure_ascii=False))


if __name__ == "__main__":
    main()
