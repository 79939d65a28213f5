#!/usr/bin/env python3
"""The web page in headless Chromium, as a teacher uses it: opened from a
file:// address with the network off, the files dropped on it, the answers
typed at its input line; on each case of a table, the page's run against
the native program's run with the same files and the same typed bytes.

    page_test.py BUILD_WEB/kestravoln.html BUILD/kestravoln

The browser is driven through its DevTools protocol on a pipe, in a fresh
profile (the driver of tests/guide_browser_test.py). For each case:
  - the banner and the first prompt are on the page before anything is
    typed;
  - the files are dropped on the page's drop zone (a drag of files from the
    disk, their names in UTF-8 as Linux keeps them), or in one case picked
    with its file button, and the answers typed;
  - the program's standard output and standard error, as bytes, and its
    exit status are the native program's; the console on the page shows
    the program's output decoded from Shift_JIS, each typed line after its
    prompt;
  - the result file, downloaded through the page's link, has the native
    program's bytes (its date line aside, which must have the same form and
    be within a minute) and its own name; the table view shows its rows;
  - the date line is the local time of the run, in the time zone of Tokyo
    (nine hours east of UTC), given to the browser and the native program
    alike;
  - no request leaves the page: every request is for the page itself, a
    blob of the page or a data: address the page holds, and the browser
    reports no error.
A name with a character that Shift_JIS lacks gets the page's message and
never reaches the program. What the guide's section on the page (3.5)
quotes in 「」 is on the page at the end of the sample run. A picture of the page after each case is kept in
the build folder (page-CASE.png) for a person to look at.
Exits 0 when all holds, 1 with the failures listed, 77 without Chromium.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import guide_browser_test as driver  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
driver.TIME_LIMIT = 240


def example(name):
    with open(os.path.join(ROOT, "examples", name), "rb") as f:
        return f.read()


def sjis(text):
    return text.encode("cp932")


# The time zone of every run, the page's and the native program's: one
# that is not UTC, so that the date line shows the local time.
ZONE = "Asia/Tokyo"
ELEVEN = "".join("3,%d\n" % k for k in range(1, 12)).encode()
BLANK = b"24116,57\r\n24117,\r\n24118,68\r\n24119,62\r\n"
FOUR = b"24116\r\n24117\r\n24118\r\n24119\r\n"
# Each case: its name (for the picture), the files dropped (name as the disk
# has it, bytes), the lines typed, and the name of the result file.
CASES = [
    ("sample", [("data.txt", example("data.txt")), ("meibo.txt", example("meibo.txt"))],
     ["data.txt", "", ""], "data.MATCH.csv"),
    ("japanese-names", [("２年１組データ.txt", example("data.txt")),
                        ("名簿.txt", example("meibo.txt"))],
     ["２年１組データ.txt", "名簿.txt", ""], "２年１組データ.MATCH.csv"),
    ("missing-roster", [("data.txt", example("data.txt"))],
     ["data.txt", "meibo.txt"], "data.MATCH.csv"),
    ("name-without-dot", [("data.txt", example("data.txt"))], ["data", ""], None),
    ("duplicates", [("d.txt", ELEVEN), ("meibo.txt", b"3\r\n")], ["d.txt", "", ""],
     "d.MATCH.csv"),
    ("blank-score-cell", [("d.txt", BLANK), ("meibo.txt", FOUR)], ["d.txt", "", ""],
     "d.MATCH.csv"),
    # The files picked with the page's file button instead of dropped.
    ("picked", [("data.txt", example("data.txt")), ("meibo.txt", example("meibo.txt"))],
     ["data.txt", "", ""], "data.MATCH.csv"),
]
# A typed name that Shift_JIS cannot hold (typed before the first answer of
# the first case).
BEYOND_SHIFT_JIS = "data\U0001F600.txt"

STATE = r"""JSON.stringify({
  output: window.kestravolnRecord.output, error: window.kestravolnRecord.error,
  typed: window.kestravolnRecord.typed, status: window.kestravolnRecord.status,
  ended: window.kestravolnRecord.ended, waiting: window.kestravolnRecord.waiting,
  shown: Array.from(document.querySelectorAll('#console span'), s => [s.className, s.textContent]),
  message: document.getElementById('message').textContent,
  files: Array.from(document.querySelectorAll('#files tr'), r => r.cells[0].textContent),
})"""

DROP_ZONE = r"""JSON.stringify((() => { const r = document.getElementById('drop').getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2]; })())"""


def date_free(data):
    """The result file with its date line as <DATE>, and the date."""
    match = re.search(rb"\r\n DATE  : ([A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4}) {6}\r\n",
                      data)
    if not match:
        return data, None
    stamp = time.mktime(time.strptime(match.group(1).decode(), "%a %b %d %H:%M:%S %Y"))
    return data[:match.start()] + b"\r\n<DATE>\r\n" + data[match.end():], stamp


def native_run(binary, files, typed_bytes):
    """The native program in a folder of the files under their Shift_JIS
    names, as the page's folder holds them (a Linux disk keeps the dropped
    names in UTF-8, which a typed Shift_JIS name would not find)."""
    folder = tempfile.mkdtemp()
    try:
        for name, data in files:
            with open(os.path.join(folder.encode(), sjis(name)), "wb") as f:
                f.write(data)
        run = subprocess.run([binary], cwd=folder, input=typed_bytes, capture_output=True,
                             env={"PATH": os.environ.get("PATH", ""),
                                  "TZ": os.environ.get("TZ", "")})
        results = {}
        for name in os.listdir(folder.encode()):
            with open(os.path.join(folder.encode(), name), "rb") as f:
                results[name.decode("cp932")] = f.read()
        return run, results
    finally:
        shutil.rmtree(folder)


class Page:
    def __init__(self, chrome, url, downloads):
        self.chrome = chrome
        target = chrome.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = chrome.send("Target.attachToTarget",
                                   {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Network", "Page", "Log", "Runtime"):
            chrome.send(domain + ".enable", session=self.session)
        chrome.send("Network.emulateNetworkConditions",
                    {"offline": True, "latency": 0, "downloadThroughput": -1,
                     "uploadThroughput": -1}, session=self.session)
        chrome.send("Browser.setDownloadBehavior",
                    {"behavior": "allow", "downloadPath": downloads, "eventsEnabled": True})
        chrome.send("Emulation.setDeviceMetricsOverride",
                    {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False},
                    session=self.session)
        chrome.send("Emulation.setTimezoneOverride", {"timezoneId": ZONE}, session=self.session)
        chrome.send("Page.navigate", {"url": url}, session=self.session)
        chrome.wait_for("Page.loadEventFired", self.session)

    def evaluate(self, expression, await_promise=False):
        result = self.chrome.send("Runtime.evaluate",
                                  {"expression": expression, "returnByValue": True,
                                   "awaitPromise": await_promise}, session=self.session)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def state(self):
        return json.loads(self.evaluate(STATE))

    def wait(self, condition, what):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            state = self.state()
            if condition(state):
                return state
            time.sleep(0.05)
        raise TimeoutError("the page did not come to %s (typed %d lines, message %r, "
                           "last shown %r)" % (what, len(state["typed"]), state["message"],
                                               state["shown"][-2:]))

    def drop(self, paths):
        x, y = json.loads(self.evaluate(DROP_ZONE))
        data = {"items": [], "files": paths, "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.chrome.send("Input.dispatchDragEvent",
                             {"type": kind, "x": x, "y": y, "data": data}, session=self.session)

    def pick(self, paths):
        document = self.chrome.send("DOM.getDocument", session=self.session)
        node = self.chrome.send("DOM.querySelector",
                                {"nodeId": document["root"]["nodeId"], "selector": "#pick"},
                                session=self.session)
        self.chrome.send("DOM.setFileInputFiles", {"files": paths, "nodeId": node["nodeId"]},
                         session=self.session)

    def type_line(self, text):
        # What stands in the line (a refused name) is replaced, as by selecting it.
        self.evaluate("document.getElementById('line').value = ''; "
                      "document.getElementById('line').focus()")
        if text:
            self.chrome.send("Input.insertText", {"text": text}, session=self.session)
        for kind in ("keyDown", "keyUp"):
            self.chrome.send("Input.dispatchKeyEvent",
                             {"type": kind, "key": "Enter", "code": "Enter",
                              "windowsVirtualKeyCode": 13, "text": "\r" if kind == "keyDown" else ""},
                             session=self.session)

    def screenshot(self, path):
        shot = self.chrome.send("Page.captureScreenshot", {"format": "png"}, session=self.session)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))


def guide_labels():
    """What the guide's section on the page quotes in 「」: the page's labels
    and the program's last line, each of which must be on the page."""
    with open(os.path.join(ROOT, "docs", "guide.md"), encoding="utf-8") as f:
        guide = f.read()
    section = guide[guide.index('<a id="s3-5"></a>'):]
    section = section[:section.index("<a id=", 1)]
    return sorted(set(re.findall("「([^」]+)」", section)))


def run_case(chrome, url, binary, shots, work, case, failures):
    name, files, lines, result_name = case
    problems = []
    folder = os.path.join(work, name)
    downloads = os.path.join(work, name + "-downloads")
    os.makedirs(folder)
    os.makedirs(downloads)
    paths = []
    for file_name, data in files:
        paths.append(os.path.join(folder, file_name))
        with open(paths[-1], "wb") as f:
            f.write(data)
    started = int(time.time())
    page = Page(chrome, url, downloads)
    first = page.wait(lambda s: s["waiting"], "its first prompt")
    if not first["output"] or first["typed"]:
        problems.append("no banner and prompt before anything was typed")
    if name == "picked":
        page.pick(paths)
    else:
        page.drop(paths)
    page.wait(lambda s: len(s["files"]) == len(files), "its %d dropped files" % len(files))
    if name == "sample":
        page.type_line(BEYOND_SHIFT_JIS)
        state = page.wait(lambda s: s["message"], "a message on the typed name")
        if "\U0001F600" not in state["message"] or "シフトJIS" not in state["message"] \
                or state["typed"]:
            problems.append("the name beyond Shift_JIS: message %r, typed %r"
                            % (state["message"], state["typed"]))
    for line in lines:
        page.wait(lambda s: s["waiting"] or s["ended"], "a prompt")
        if page.state()["ended"]:
            break
        page.type_line(line)
    state = page.wait(lambda s: s["ended"], "the end of the run")
    ended = time.time()
    typed = b"".join(bytes(t) for t in state["typed"])
    run, native_files = native_run(binary, files, typed)
    if typed != b"".join(sjis(line) + b"\r\n" for line in lines[:len(state["typed"])]):
        problems.append("the typed bytes %r are not the lines in Shift_JIS" % typed)
    if bytes(state["output"]) != run.stdout:
        problems.append("standard output differs:\n page   %r\n native %r"
                        % (bytes(state["output"])[-300:], run.stdout[-300:]))
    if bytes(state["error"]) != run.stderr:
        problems.append("standard error differs: page %r, native %r"
                        % (bytes(state["error"]), run.stderr))
    if state["status"] != run.returncode:
        problems.append("status %r, native %r" % (state["status"], run.returncode))
    shown = "".join(text for kind, text in state["shown"] if kind != "echo")
    if shown != run.stdout.decode("cp932").replace("\r\n", "\n") \
            + run.stderr.decode("cp932").replace("\r\n", "\n"):
        problems.append("the console on the page is not the program's output as text")
    echoes = [text for kind, text in state["shown"] if kind == "echo"]
    if echoes != [line + "\n" for line in lines[:len(echoes)]] or len(echoes) != len(state["typed"]):
        problems.append("the typed lines on the page: %r" % echoes)
    if result_name is None:
        if set(native_files) != {f for f, _ in files}:
            problems.append("the native run made %s" % sorted(native_files))
    elif result_name not in state["files"]:
        problems.append("the result file %r is not in the page's folder: %r"
                        % (result_name, state["files"]))
    else:
        # The download through the page's link, under its own name.
        page.evaluate("Array.from(document.querySelectorAll('#files tr')).find(r => "
                      "r.cells[0].textContent === %s).querySelector('a').click()"
                      % json.dumps(result_name))
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not (
                os.path.exists(os.path.join(downloads, result_name))):
            time.sleep(0.1)
        path = os.path.join(downloads, result_name)
        if not os.path.exists(path):
            problems.append("no download named %r (downloads: %s)"
                            % (result_name, os.listdir(downloads)))
        else:
            with open(path, "rb") as f:
                downloaded = f.read()
            page_file, page_date = date_free(downloaded)
            native_file, native_date = date_free(native_files.get(result_name, b""))
            if page_file != native_file:
                problems.append("the downloaded result file differs:\n page   %r\n native %r"
                                % (page_file[:400], native_file[:400]))
            if page_date is None or native_date is None or abs(page_date - native_date) > 60:
                problems.append("the result's dates: page %s, native %s" % (page_date, native_date))
            elif not started <= page_date <= ended:
                problems.append("the page's date is not the local time in %s of the run: %s, "
                                "the run from %s to %s" % (ZONE, time.ctime(page_date),
                                                           time.ctime(started), time.ctime(ended)))
            page.evaluate("Array.from(document.querySelectorAll('#files tr')).find(r => "
                          "r.cells[0].textContent === %s).querySelector('button:not(.name)').click()"
                          % json.dumps(result_name))
            rows = json.loads(page.evaluate(
                "JSON.stringify(Array.from(document.querySelectorAll('#view tbody tr'), "
                "r => Array.from(r.cells, c => c.textContent)))"))
            text = native_files[result_name].decode("cp932").split("\r\n")
            rule = max(i for i, t in enumerate(text) if re.fullmatch("=+", t))
            expected = []
            for t in text[rule + 1:]:
                if t == "":
                    break
                number, _, score = t.partition(",")
                expected.append([number.strip(), score.strip()])
            if rows != expected:
                problems.append("the table view shows %r, not %r" % (rows[:5], expected[:5]))
    if name == "sample":
        text = page.evaluate("document.body.innerText")
        labels = guide_labels()
        if not labels:
            problems.append("the guide's section on the page quotes no label")
        for label in labels:
            if label not in text:
                problems.append("the guide names 「%s」, which is not on the page" % label)
    page.screenshot(os.path.join(shots, "page-%s.png" % name))
    for problem in problems:
        failures.append("%s: %s" % (name, problem))


def main():
    html_path, binary = (os.path.abspath(a) for a in sys.argv[1:3])
    executable = driver.browser()
    if executable is None:
        print("page test: skipped: chromium is missing (tools/packages/browser.txt)")
        return 77
    os.environ["TZ"] = ZONE
    time.tzset()
    url = urllib.parse.urljoin("file:", urllib.request.pathname2url(html_path))
    shots = os.path.dirname(html_path)
    work = tempfile.mkdtemp()
    profile = os.path.join(work, "profile")
    os.mkdir(profile)
    failures = []
    chrome = driver.Browser(executable, profile)
    try:
        for case in CASES:
            run_case(chrome, url, binary, shots, work, case, failures)
        requests = [m["params"]["request"]["url"] for m in chrome.events
                    if m.get("method") == "Network.requestWillBeSent"]
        console = [m["params"]["entry"].get("text", "") for m in chrome.events
                   if m.get("method") == "Log.entryAdded"
                   and m["params"]["entry"].get("level") in ("error", "warning")]
    except (TimeoutError, EOFError, RuntimeError, KeyError) as error:
        failures.append("the browser session failed: %s" % error)
        requests, console = [], []
    chrome.close()
    for request in requests:
        if request != url and not request.startswith("blob:"):
            failures.append("a request left the page: %s" % request[:200])
    for text in console:
        failures.append("the browser reported: %s" % text[:300])
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        for failure in failures:
            print("page test: " + failure, file=sys.stderr)
        return 1
    print("page test: passed (%d cases; pictures in %s/page-*.png; %d requests, all the page's own)"
          % (len(CASES), shots, len(requests)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
