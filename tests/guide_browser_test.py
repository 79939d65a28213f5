#!/usr/bin/env python3
"""Opens the guide's web page in headless Chromium, as a teacher's
double-click opens it, and checks what the browser made of it.

    guide_browser_test.py GUIDE_HTML GUIDE_MD SCREENSHOT_PNG

The browser is driven through its DevTools protocol on a pipe (file
descriptors 3 and 4 of the browser), in a fresh profile. Checked:
  - every request the page makes is for the page itself: no style sheet,
    font, script or image from anywhere else, the network or another file;
  - the page's title is the guide's first heading;
  - every heading of the Markdown is a heading of the page, in order;
  - every table of the Markdown is a table of the page, with its header
    cells and as many rows;
  - the page declares UTF-8 and is read as UTF-8; the Japanese text
    arrives as text (the first paragraph, as the page shows it), and no
    marker line of the guide's test or anchor line of its contents is shown;
  - the first screen, 1280 x 800 as on a common laptop, holds what a
    teacher needs first: the summary (the guide's first paragraph), the
    contents (the <nav>) with a link to every numbered section and
    subsection, and the pointer to the sample run, a link outside the
    contents to the section whose heading names FIRST_RUN; every element
    of these lies wholly within the screen;
  - every link to a place on the page finds its target, and following the
    pointer to the sample run brings that section's heading to the top.
The first screen is kept as a PNG for a person to look at.
Exits 0 when all holds, 1 with the failures listed otherwise, and 77 when
Chromium is not installed.
"""
import base64
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

TIME_LIMIT = 90  # seconds for the whole browser session
SCREEN = (1280, 800)  # the first screen: width and height in CSS pixels
FIRST_RUN = "見本のファイルで試す"  # the heading of the section on the sample run


def browser():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def markdown_outline(text):
    """The headings (level, text) and tables (header cells, body row count)
    of the Markdown, outside fenced blocks, in the form the page shows them:
    without inline code marks and emphasis."""
    headings, tables = [], []
    lines = text.split("\n")
    fence = None
    i = 0
    while i < len(lines):
        line = lines[i]
        if fence:
            if line.startswith(fence):
                fence = None
        elif line.startswith("```"):
            fence = line[: len(line) - len(line.lstrip("`"))]
        elif re.match(r"#{1,6} ", line):
            level = len(line) - len(line.lstrip("#"))
            headings.append((level, plain(line[level + 1 :])))
        elif (line.startswith("|") and i + 1 < len(lines)
              and re.fullmatch(r"\|(\s*:?-+:?\s*\|)+", lines[i + 1].strip())):
            header = [plain(c) for c in line.strip().strip("|").split("|")]
            rows = 0
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                rows += 1
                i += 1
            tables.append((header, rows))
            continue
        i += 1
    return headings, tables


def plain(markdown):
    text = markdown.replace("`", "").replace("**", "").replace("\\*", "*")
    return " ".join(text.split())


def first_paragraph(text):
    """The guide's first paragraph of prose: the text after the title."""
    paragraphs = [p.strip() for p in text.split("\n\n")]
    return plain(paragraphs[1])


def wait_or_kill(process, seconds=15):
    """Waits for a browser's process that was asked to end; kills it when it
    has not ended in time."""
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Browser:
    """A Chromium process spoken to through its DevTools pipe."""

    def __init__(self, executable, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The browser reads commands on its fd 3 and writes on its fd 4.
        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        flags = [
            "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-extensions", "--hide-scrollbars",
            "--window-size=%d,%d" % SCREEN, "--user-data-dir=" + profile,
            "--remote-debugging-pipe",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses root otherwise
        self.log = open(os.path.join(profile, "..", "chromium.log"), "wb")
        self.process = subprocess.Popen(
            [executable] + flags + ["about:blank"], preexec_fn=wire, pass_fds=(3, 4),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.pending = b""
        self.events = []
        self.deadline = time.monotonic() + TIME_LIMIT

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        wait_or_kill(self.process)
        self.log.close()

    def _message(self):
        while b"\0" not in self.pending:
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer in %d s" % TIME_LIMIT)
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.to_browser, json.dumps(command).encode() + b"\0")
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method, session):
        for message in self.events:
            if message.get("method") == method and message.get("sessionId") == session:
                return message
        while True:
            message = self._message()
            self.events.append(message)
            if message.get("method") == method and message.get("sessionId") == session:
                return message


PAGE_SCRIPT = r"""JSON.stringify({
  title: document.title,
  charset: document.characterSet,
  headings: Array.from(document.querySelectorAll('h1,h2,h3,h4,h5,h6'),
      h => [Number(h.tagName[1]), h.innerText.split(/\s+/).join(' ').trim()]),
  tables: Array.from(document.querySelectorAll('table'), t => [
      Array.from(t.querySelectorAll('thead th'), c => c.innerText.split(/\s+/).join(' ').trim()),
      t.querySelectorAll('tbody tr').length]),
  text: document.body.innerText.split(/\s+/).join(' '),
  scripts: document.scripts.length,
  images: document.images.length,
  links: document.querySelectorAll('link').length,
})"""

# Where the first screen's parts lie, in CSS pixels from the top left of the
# screen (the page is scrolled to its top).
FIRST_SCREEN_SCRIPT = r"""(() => {
  const text = e => e.innerText.split(/\s+/).join(' ').trim();
  const box = e => { const r = e.getBoundingClientRect();
      return {top: r.top, bottom: r.bottom, left: r.left, right: r.right}; };
  const h1 = document.querySelector('h1');
  let summary = h1 && h1.nextElementSibling;
  while (summary && summary.tagName !== 'P') summary = summary.nextElementSibling;
  const nav = document.querySelector('nav');
  const firstRun = Array.from(document.querySelectorAll('h2'))
      .find(h => text(h).includes(%s));
  const inPage = Array.from(document.querySelectorAll('a[href^="#"]'));
  return JSON.stringify({
    screen: [window.innerWidth, window.innerHeight],
    scrollY: window.scrollY,
    summary: summary ? {text: text(summary), box: box(summary)} : null,
    nav: nav ? {box: box(nav), links: Array.from(nav.querySelectorAll('a'),
        a => ({href: a.getAttribute('href'), text: text(a), box: box(a)}))} : null,
    sections: Array.from(document.querySelectorAll('h2,h3'))
        .filter(h => /^\d+\.(\d+)? /.test(text(h)))
        .map(h => ({id: h.id, text: text(h)})),
    firstRun: firstRun ? {id: firstRun.id, text: text(firstRun)} : null,
    start: inPage.filter(a => !(nav && nav.contains(a)) && firstRun && firstRun.id &&
        a.getAttribute('href') === '#' + firstRun.id)
        .map(a => ({text: text(a), box: box(a)})),
    broken: inPage.map(a => a.getAttribute('href'))
        .filter(h => !document.getElementById(decodeURIComponent(h.slice(1)))),
  });
})()""" % json.dumps(FIRST_RUN)

# Follows the pointer to the sample run, as a teacher's click does, and
# says where the section's heading then lies.
FOLLOW_SCRIPT = r"""new Promise(done => {
  const nav = document.querySelector('nav');
  const link = Array.from(document.querySelectorAll('a[href="#' + %s + '"]'))
      .find(a => !(nav && nav.contains(a)));
  link.click();
  requestAnimationFrame(() => requestAnimationFrame(() => done(JSON.stringify({
    hash: location.hash,
    scrollY: window.scrollY,
    top: document.getElementById(%s).getBoundingClientRect().top,
  }))));
})"""


def within_screen(box):
    return (box["top"] >= 0 and box["left"] >= 0 and box["bottom"] <= SCREEN[1]
            and box["right"] <= SCREEN[0])


def first_screen_failures(summary, first, followed):
    """What the first screen lacks, as failure messages: `summary` is the
    guide's first paragraph, `first` what FIRST_SCREEN_SCRIPT found and
    `followed` what FOLLOW_SCRIPT found (None when there was no link)."""
    failures = []
    if first["screen"] != list(SCREEN) or first["scrollY"] != 0:
        failures.append("the first screen is %s scrolled by %s, not %s at the top"
                        % (first["screen"], first["scrollY"], list(SCREEN)))
    if first["summary"] is None or first["summary"]["text"] != summary:
        failures.append("the first paragraph after the title is not the guide's summary %r"
                        % summary)
    elif not within_screen(first["summary"]["box"]):
        failures.append("the summary is not wholly on the first screen: %s"
                        % first["summary"]["box"])
    nav = first["nav"]
    if nav is None:
        failures.append("the page has no contents (<nav>)")
    else:
        if not within_screen(nav["box"]):
            failures.append("the contents are not wholly on the first screen: %s" % nav["box"])
        linked = [link["href"] for link in nav["links"]]
        for section in first["sections"]:
            if not section["id"] or linked.count("#" + section["id"]) != 1:
                failures.append("the contents do not link once to %r (id %r)"
                                % (section["text"], section["id"]))
        targets = {"#" + section["id"] for section in first["sections"]}
        for link in nav["links"]:
            if link["href"] not in targets:
                failures.append("the contents' link %r leads to %s, not to a numbered section"
                                % (link["text"], link["href"]))
        below = [link for link in nav["links"] if not within_screen(link["box"])]
        if below:
            failures.append("%d of the contents' %d links are not on the first screen, the "
                            "first %r at %s" % (len(below), len(nav["links"]), below[0]["text"],
                                                below[0]["box"]))
    for href in first["broken"]:
        failures.append("the link to %s finds nothing on the page" % href)
    if first["firstRun"] is None or not first["firstRun"]["id"]:
        failures.append("no section heading with an id names %r" % FIRST_RUN)
        return failures
    if not first["start"]:
        failures.append("no link outside the contents leads to %r"
                        % first["firstRun"]["text"])
    elif not any(within_screen(link["box"]) for link in first["start"]):
        failures.append("the link to %r is not on the first screen: %s"
                        % (first["firstRun"]["text"], first["start"]))
    if followed is not None and (followed["hash"] != "#" + first["firstRun"]["id"]
                                 or followed["scrollY"] <= 0 or abs(followed["top"]) > 2):
        failures.append("following the link to %r leaves its heading at %s px from the "
                        "top of the screen (hash %r, scrolled by %s)"
                        % (first["firstRun"]["text"], followed["top"], followed["hash"],
                           followed["scrollY"]))
    return failures


def main():
    html_path, markdown_path, screenshot = (os.path.abspath(a) for a in sys.argv[1:4])
    executable = browser()
    if executable is None:
        print("guide browser test: skipped: chromium is missing "
              "(make deps installs tools/packages/browser.txt)")
        return 77
    with open(markdown_path, encoding="utf-8") as f:
        markdown = f.read()
    headings, tables = markdown_outline(markdown)
    page_url = urllib.parse.urljoin("file:", urllib.request.pathname2url(html_path))
    failures = []

    work = tempfile.mkdtemp()
    profile = os.path.join(work, "profile")
    os.mkdir(profile)
    chrome = Browser(executable, profile)
    try:
        target = chrome.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = chrome.send("Target.attachToTarget",
                              {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Network", "Page", "Log"):
            chrome.send(domain + ".enable", session=session)
        chrome.send("Emulation.setDeviceMetricsOverride",
                    {"width": SCREEN[0], "height": SCREEN[1], "deviceScaleFactor": 1,
                     "mobile": False}, session=session)
        chrome.send("Page.navigate", {"url": page_url}, session=session)
        chrome.wait_for("Page.loadEventFired", session)
        result = chrome.send("Runtime.evaluate",
                             {"expression": PAGE_SCRIPT, "returnByValue": True},
                             session=session)
        page = json.loads(result["result"]["value"])
        result = chrome.send("Runtime.evaluate",
                             {"expression": FIRST_SCREEN_SCRIPT, "returnByValue": True},
                             session=session)
        first = json.loads(result["result"]["value"])
        shot = chrome.send("Page.captureScreenshot", {"format": "png"}, session=session)
        os.makedirs(os.path.dirname(screenshot), exist_ok=True)
        with open(screenshot, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        followed = None
        if first["start"]:
            result = chrome.send("Runtime.evaluate",
                                 {"expression": FOLLOW_SCRIPT % ((json.dumps(
                                     first["firstRun"]["id"]),) * 2),
                                  "awaitPromise": True, "returnByValue": True},
                                 session=session)
            followed = json.loads(result["result"]["value"])
        requests = [m["params"]["request"]["url"] for m in chrome.events
                    if m.get("sessionId") == session
                    and m.get("method") == "Network.requestWillBeSent"]
        console = [m["params"]["entry"].get("text", "") for m in chrome.events
                   if m.get("sessionId") == session and m.get("method") == "Log.entryAdded"]
    except (TimeoutError, EOFError, RuntimeError, KeyError) as error:
        print("guide browser test: the browser session failed: %s" % error, file=sys.stderr)
        chrome.close()
        with open(os.path.join(work, "chromium.log"), errors="replace") as f:
            sys.stderr.write(f.read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
        return 1
    chrome.close()
    shutil.rmtree(work, ignore_errors=True)

    # Requests: the page and nothing else.
    if requests != [page_url]:
        failures.append("the page made these requests (only %s is allowed): %s"
                        % (page_url, requests))
    for text in console:
        failures.append("the browser reported: %s" % text)
    if page["scripts"] or page["images"] or page["links"]:
        failures.append("the page holds %d scripts, %d images, %d links to resources"
                        % (page["scripts"], page["images"], page["links"]))

    # A browser may guess the encoding of a file; the page must declare it,
    # where the declaration counts: in its first 1024 bytes.
    with open(html_path, "rb") as f:
        start = f.read(1024)
    if not re.search(rb'<meta charset="?utf-8"?\s*/?>', start, re.IGNORECASE):
        failures.append("the page does not declare UTF-8 in its first 1024 bytes")
    if page["charset"] != "UTF-8":
        failures.append("the page was read as %s, not UTF-8" % page["charset"])
    if page["title"] != headings[0][1]:
        failures.append("title %r, not the guide's first heading %r"
                        % (page["title"], headings[0][1]))
    shown = [tuple(h) for h in page["headings"]]
    if shown != headings:
        missing = [h for h in headings if h not in shown]
        extra = [h for h in shown if h not in headings]
        failures.append("the page's headings differ from the guide's: missing %s, extra %s"
                        % (missing, extra))
    shown_tables = [(t[0], t[1]) for t in page["tables"]]
    if shown_tables != tables:
        failures.append("the page's tables %s are not the guide's %s" % (shown_tables, tables))
    paragraph = first_paragraph(markdown)
    if paragraph not in page["text"]:
        failures.append("the first paragraph is not on the page as text: %r" % paragraph)
    if "output:" in page["text"] or "<!--" in page["text"]:
        failures.append("a marker of the guide's test shows on the page")
    if "<a id=" in page["text"]:
        failures.append("an anchor line of the guide's contents shows on the page")
    failures += first_screen_failures(paragraph, first, followed)

    if failures:
        for failure in failures:
            print("guide browser test: " + failure, file=sys.stderr)
        return 1
    print("guide browser test: passed (%d headings, %d tables, %d links in the contents; "
          "first screen in %s)" % (len(headings), len(tables), len(first["nav"]["links"]),
                                   screenshot))
    return 0


if __name__ == "__main__":
    sys.exit(main())
