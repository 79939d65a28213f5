"""The three engines that teachers' browsers are built on, each driven from
Python's standard library over its own remote protocol, from Debian's
packages (tools/packages/browser.txt for Chromium, engines.txt for the
other two):

  chromium  Chromium headless (Chrome, Edge, Chromebooks): its DevTools
            protocol on a pipe (the driver of tests/guide_browser_test.py);
  firefox   Firefox ESR headless: WebDriver BiDi, the browser's own remote
            protocol, on a WebSocket of the loopback (--remote-debugging-port);
  webkit    WebKitGTK (the engine of Safari): its MiniBrowser under Xvfb,
            driven by WebKitWebDriver (W3C WebDriver over HTTP on the
            loopback).

Each engine's session gives the same few things, so that a test runs the
same steps in all three:
  open(url, width, height)   loads url in the session's one tab, its
                             viewport width x height CSS pixels;
  evaluate(expression)       the JSON value of a JavaScript expression in
                             the page (a Promise is awaited);
  type_text(text), press_enter()  key events to the focused element;
  click(selector)            a click of the mouse on the element;
  set_files(selector, paths) files chosen for a file input, as by its dialog;
  drop(paths, selector)      files dropped from the disk on the element
                             (the page's drop zone unless named): in
                             Chromium a drag of the browser's input; in the
                             others, which cannot drag from the disk, the
                             same files (chosen through a file input of the
                             test's) in the drag events a drop fires;
  screenshot(path)           a PNG of the viewport;
  downloads                  the folder where a download lands;
  requests()                 every request that would have left the page;
  reported()                 the errors and warnings the page's scripts
                             reported;
  close().
The network is off in each: Chromium and Firefox emulate being offline and
report every request the page makes; WebKit sends everything through a
proxy of the test's on the loopback, which answers none and notes each.
A first load of a page that asks for an address outside proves that the
engine's watch sees such a request. Root (CI) needs --no-sandbox for
Chromium only; Firefox headless and MiniBrowser (without its sandbox,
which it leaves off unless asked) run as they are.
"""
import base64
import glob
import json
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import guide_browser_test as chromium_driver  # noqa: E402

ENGINES = ("chromium", "firefox", "webkit")
START_LIMIT = 60  # seconds for a browser to start and answer
SESSION_LIMIT = 600  # seconds for a whole session of one engine


class EngineMissing(Exception):
    pass


class EngineFailed(Exception):
    pass


def url_of(path):
    return urllib.parse.urljoin("file:", urllib.request.pathname2url(os.path.abspath(path)))


def as_value(expression):
    """A script that resolves to the JSON text of the expression's value."""
    return "Promise.resolve().then(() => (%s)).then((v) => JSON.stringify(v === undefined ? null : v))" \
        % expression


# The files of a drop, for the engines that cannot drag from the disk: an
# input of the test's takes them, and the drop zone gets the drag events of
# a drop that carries them.
DROP_INPUT = "kestravoln-test-drop"
MAKE_DROP_INPUT = r"""(() => {
  const input = document.createElement('input');
  input.type = 'file'; input.multiple = true; input.id = '%s';
  input.style.cssText = 'position:fixed;left:0;top:0;width:2px;height:2px;opacity:0';
  document.body.appendChild(input);
  return true; })()""" % DROP_INPUT
DISPATCH_DROP = r"""((selector) => {
  const input = document.getElementById('%s');
  const data = new DataTransfer();
  for (const file of input.files) data.items.add(file);
  const zone = document.querySelector(selector);
  const box = zone.getBoundingClientRect();
  const at = { bubbles: true, cancelable: true, dataTransfer: data,
               clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
  for (const type of ['dragenter', 'dragover', 'drop']) zone.dispatchEvent(new DragEvent(type, at));
  input.remove();
  return data.files.length; })""" % DROP_INPUT

# What the page's scripts report, kept in the page from the moment the test
# gets it (the engines that have no channel of their own for it).
WATCH_REPORTS = r"""(() => {
  if (window.kestravolnReported) return true;
  const reported = window.kestravolnReported = [];
  window.addEventListener('error', (e) => reported.push('error: ' + e.message));
  window.addEventListener('unhandledrejection', (e) => reported.push('rejection: ' + e.reason));
  for (const level of ['error', 'warn']) {
    const original = console[level].bind(console);
    console[level] = (...args) => { reported.push(level + ': ' + args.join(' ')); original(...args); };
  }
  return true; })()"""

PROBE_PAGE = """<!DOCTYPE html><meta charset="utf-8"><title>probe</title>
<img src="http://kestravoln-probe.invalid/probe.png" alt="">"""
PROBE_HOST = "kestravoln-probe.invalid"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Session:
    """What the three engines share; each subclass speaks its protocol."""

    name = None

    def __init__(self, work):
        self.work = os.path.join(work, self.name)
        os.makedirs(self.work, exist_ok=True)
        self.downloads = os.path.join(self.work, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.deadline = time.monotonic() + SESSION_LIMIT
        self.viewport = None

    # The watch of requests, proved on a page that asks for an address
    # outside.
    def prove_watch(self):
        probe = os.path.join(self.work, "probe.html")
        with open(probe, "w", encoding="utf-8") as f:
            f.write(PROBE_PAGE)
        self.open(url_of(probe), 800, 600)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if any(PROBE_HOST in r for r in self.requests()):
                self.forget_requests()
                return
            time.sleep(0.1)
        raise EngineFailed("the watch of requests did not see the probe's request to %s" % PROBE_HOST)

    def centre(self, selector):
        """Where the element's middle lies, once it is scrolled into view (as
        a person scrolls to what they click on)."""
        return self.evaluate("(() => { const e = document.querySelector(%s);"
                             " e.scrollIntoView({ block: 'nearest' }); const r = e.getBoundingClientRect();"
                             " return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                             % json.dumps(selector))

    def drop(self, paths, selector="#drop"):
        self.evaluate(MAKE_DROP_INPUT)
        self.set_files("#" + DROP_INPUT, paths)
        count = self.evaluate("%s(%s)" % (DISPATCH_DROP, json.dumps(selector)))
        if count != len(paths):
            raise EngineFailed("the drop carried %s of %d files" % (count, len(paths)))

    def reported(self):
        return self.evaluate("window.kestravolnReported || []")

    def watch_reports(self):
        self.evaluate(WATCH_REPORTS)

    def close(self):
        pass


class Chromium(Session):
    name = "chromium"

    def __init__(self, work):
        super().__init__(work)
        executable = os.environ.get("CHROMIUM") or chromium_driver.browser()
        if not executable:
            raise EngineMissing("chromium is missing")
        profile = os.path.join(self.work, "profile")
        os.makedirs(profile, exist_ok=True)
        chromium_driver.TIME_LIMIT = SESSION_LIMIT
        self.browser = chromium_driver.Browser(executable, profile)
        self.version = self.browser.send("Browser.getVersion").get("product", "Chromium")
        target = self.browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.browser.send("Target.attachToTarget",
                                         {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Network", "Page", "Log", "Runtime"):
            self.send(domain + ".enable")
        self.send("Network.emulateNetworkConditions",
                  {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.browser.send("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": self.downloads, "eventsEnabled": True})
        self.seen = 0

    def send(self, method, params=None):
        return self.browser.send(method, params, session=self.session)

    def open(self, url, width, height):
        if self.viewport != (width, height):
            self.send("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
            self.viewport = (width, height)
        self.browser.events = [m for m in self.browser.events
                               if m.get("method") != "Page.loadEventFired"]
        self.send("Page.navigate", {"url": url})
        self.browser.wait_for("Page.loadEventFired", self.session)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": as_value(expression),
                                                "awaitPromise": True, "returnByValue": True})
        if "exceptionDetails" in result:
            raise EngineFailed("page script failed: %s" % result["exceptionDetails"])
        return json.loads(result["result"]["value"])

    def type_text(self, text):
        for ch in text:
            self.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": ch, "text": ch,
                                                 "unmodifiedText": ch})
            self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": ch})

    def press_enter(self):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent",
                      {"type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
                       "text": "\r" if kind == "keyDown" else ""})

    def click(self, selector):
        x, y = self.centre(selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                   "clickCount": 1})

    def set_files(self, selector, paths):
        document = self.send("DOM.getDocument")
        node = self.send("DOM.querySelector",
                         {"nodeId": document["root"]["nodeId"], "selector": selector})
        self.send("DOM.setFileInputFiles", {"files": paths, "nodeId": node["nodeId"]})

    def drop(self, paths, selector="#drop"):
        x, y = self.centre(selector)
        data = {"items": [], "files": paths, "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})

    def screenshot(self, path):
        shot = self.send("Page.captureScreenshot", {"format": "png"})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def requests(self):
        return [m["params"]["request"]["url"] for m in self.browser.events[self.seen:]
                if m.get("method") == "Network.requestWillBeSent"]

    def forget_requests(self):
        self.seen = len(self.browser.events)

    def reported(self):
        own = [m["params"]["entry"].get("text", "") for m in self.browser.events[self.seen:]
               if m.get("method") == "Log.entryAdded"
               and m["params"]["entry"].get("level") in ("error", "warning")]
        return own + super().reported()

    def close(self):
        self.browser.close()


class WebSocket:
    """A client of RFC 6455, text frames only: enough for WebDriver BiDi."""

    def __init__(self, port, path, deadline):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=START_LIMIT)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (path, port, key)).encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self._chunk(deadline)
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise EngineFailed("the WebSocket was refused: %r" % head[:200])

    def _chunk(self, deadline):
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer in time")
            ready, _, _ = select.select([self.sock], [], [], left)
            if ready:
                chunk = self.sock.recv(1 << 16)
                if not chunk:
                    raise EOFError("the browser closed its WebSocket")
                return chunk

    def _take(self, count, deadline):
        while len(self.buffer) < count:
            self.buffer += self._chunk(deadline)
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        size = len(data)
        if size < 126:
            header = struct.pack("!BB", 0x81, 0x80 | size)
        elif size < 1 << 16:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, size)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, size)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(header + mask + masked)

    def receive(self, deadline):
        message = b""
        while True:
            first, second = self._take(2, deadline)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack("!H", self._take(2, deadline))[0]
            elif size == 127:
                size = struct.unpack("!Q", self._take(8, deadline))[0]
            payload = self._take(size, deadline)
            opcode = first & 0x0F
            if opcode == 8:
                raise EOFError("the browser closed its WebSocket")
            if opcode in (9, 10):
                continue
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        self.sock.close()


# Firefox's own traffic (updates, telemetry, remote settings, captive portal
# checks) off, beside what its remote agent turns off itself.
FIREFOX_PREFS = {
    "app.normandy.enabled": False,
    "app.update.disabledForTesting": True,
    "browser.newtabpage.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "extensions.update.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "toolkit.telemetry.enabled": False,
}


class Firefox(Session):
    name = "firefox"

    def __init__(self, work):
        super().__init__(work)
        executable = os.environ.get("FIREFOX") or shutil.which("firefox-esr") or shutil.which("firefox")
        if not executable:
            raise EngineMissing("firefox-esr is missing")
        profile = os.path.join(self.work, "profile")
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for key, value in FIREFOX_PREFS.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
        self.log = open(os.path.join(self.work, "firefox.log"), "wb")
        self.process = subprocess.Popen(
            [executable, "--headless", "--no-remote", "--profile", profile,
             "--remote-debugging-port", "0", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.PIPE)
        try:
            self._connect()
        except Exception:
            self.process.kill()
            self.process.wait()
            raise

    def _connect(self):
        port = None
        start_deadline = time.monotonic() + START_LIMIT
        pending = b""
        while port is None:
            if time.monotonic() > start_deadline:
                raise EngineFailed("firefox did not open its remote port")
            ready, _, _ = select.select([self.process.stderr], [], [], 1)
            if not ready:
                continue
            chunk = os.read(self.process.stderr.fileno(), 1 << 16)
            if not chunk:
                raise EngineFailed("firefox ended at start")
            self.log.write(chunk)
            pending += chunk
            found = re.search(rb"WebDriver BiDi listening on ws://127\.0\.0\.1:(\d+)", pending)
            if found:
                port = int(found.group(1))
        # The rest of its messages go to the log.
        threading.Thread(target=self._copy_log, daemon=True).start()
        self.socket = WebSocket(port, "/session", start_deadline)
        self.next_id = 0
        self.events = []
        self.seen = 0
        self.version = "Firefox " + self.send("session.new", {"capabilities": {}})[
            "capabilities"]["browserVersion"]
        self.context = self.send("browsingContext.getTree", {})["contexts"][0]["context"]
        self.send("session.subscribe", {"events": ["network.beforeRequestSent", "log.entryAdded"]})
        self.send("emulation.setNetworkConditions",
                  {"networkConditions": {"type": "offline"}, "contexts": [self.context]})
        self.send("browser.setDownloadBehavior",
                  {"downloadBehavior": {"type": "allowed", "destinationFolder": self.downloads}})

    def _copy_log(self):
        try:
            for chunk in iter(lambda: os.read(self.process.stderr.fileno(), 1 << 16), b""):
                self.log.write(chunk)
        except (OSError, ValueError):
            pass

    def send(self, method, params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.receive(self.deadline))
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise EngineFailed("%s: %s: %s" % (method, message.get("error"),
                                                       message.get("message")))
                return message["result"]
            if message.get("type") == "event":
                self.events.append(message)

    def open(self, url, width, height):
        if self.viewport != (width, height):
            self.send("browsingContext.setViewport",
                      {"context": self.context, "viewport": {"width": width, "height": height}})
            self.viewport = (width, height)
        self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression):
        result = self.send("script.evaluate", {"expression": as_value(expression),
                                               "target": {"context": self.context},
                                               "awaitPromise": True})
        if result.get("type") != "success":
            raise EngineFailed("page script failed: %s" % result.get("exceptionDetails"))
        return json.loads(result["result"]["value"])

    def _keys(self, values):
        actions = []
        for value in values:
            actions += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        self.send("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": actions}]})

    def type_text(self, text):
        self._keys(list(text))

    def press_enter(self):
        self._keys(["\ue007"])

    def click(self, selector):
        x, y = self.centre(selector)
        self.send("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pointerMove", "x": int(x), "y": int(y)},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})

    def set_files(self, selector, paths):
        nodes = self.send("browsingContext.locateNodes",
                          {"context": self.context, "locator": {"type": "css", "value": selector}})
        self.send("input.setFiles", {"context": self.context,
                                     "element": {"sharedId": nodes["nodes"][0]["sharedId"]},
                                     "files": paths})

    def screenshot(self, path):
        shot = self.send("browsingContext.captureScreenshot", {"context": self.context})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def requests(self):
        return [e["params"]["request"]["url"] for e in self.events[self.seen:]
                if e.get("method") == "network.beforeRequestSent"]

    def forget_requests(self):
        self.seen = len(self.events)

    def reported(self):
        own = ["%s: %s" % (e["params"].get("level"), e["params"].get("text"))
               for e in self.events[self.seen:]
               if e.get("method") == "log.entryAdded"
               and e["params"].get("level") in ("error", "warn")]
        return own + super().reported()

    def close(self):
        try:
            self.send("browser.close", {})
        except Exception:
            pass
        chromium_driver.wait_or_kill(self.process)
        self.socket.close()
        self.log.close()


class Sentinel:
    """A proxy on the loopback that answers no request and notes each."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.port = self.server.getsockname()[1]
        self.seen = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            try:
                connection.settimeout(5)
                head = connection.recv(4096).split(b"\r\n", 1)[0]
                self.seen.append(head.decode("latin1"))
                connection.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                                   b"Connection: close\r\n\r\n")
            except OSError:
                pass
            finally:
                connection.close()

    def close(self):
        self.server.close()


def minibrowser():
    setting = os.environ.get("MINIBROWSER")
    if setting:
        return setting
    found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser"))
    return found[-1] if found else None


# MiniBrowser's window gets no narrower than its toolbar; the toolbar's
# widgets made as small as they go let the window, and so the viewport,
# come down to a phone's 390 pixels.
GTK_CSS = "* { font-size: 1px; min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; }\n"


class WebKit(Session):
    name = "webkit"

    def __init__(self, work):
        super().__init__(work)
        driver = os.environ.get("WEBKITWEBDRIVER") or shutil.which("WebKitWebDriver")
        browser = minibrowser()
        xvfb = shutil.which("Xvfb")
        if not (driver and browser and xvfb):
            raise EngineMissing("WebKitWebDriver, MiniBrowser or Xvfb is missing")
        self.processes = []
        self.log = open(os.path.join(self.work, "webkit.log"), "wb")
        try:
            self._start(driver, browser, xvfb)
        except Exception:
            for process in reversed(self.processes):
                process.kill()
                process.wait()
            raise

    def _start(self, driver, browser, xvfb):
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            [xvfb, "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log))
        os.close(write_end)
        display = b""
        start_deadline = time.monotonic() + START_LIMIT
        while not display.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, start_deadline - time.monotonic()))
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                raise EngineFailed("Xvfb did not start")
            display += chunk
        os.close(read_end)
        config = os.path.join(self.work, "config")
        os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
        with open(os.path.join(config, "gtk-3.0", "gtk.css"), "w") as f:
            f.write(GTK_CSS)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="%s"\n' % self.downloads)
        environment = dict(os.environ, DISPLAY=":" + display.decode().strip(),
                           XDG_CONFIG_HOME=config,
                           XDG_DATA_HOME=os.path.join(self.work, "data"),
                           XDG_CACHE_HOME=os.path.join(self.work, "cache"))
        self.sentinel = Sentinel()
        self.port = free_port()
        self.processes.append(subprocess.Popen(
            [driver, "--port=%d" % self.port], env=environment, stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=self.log))
        capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": browser,
            "args": ["--automation", "--proxy=http://127.0.0.1:%d" % self.sentinel.port]}}}}
        while True:
            try:
                created = self.call("POST", "/session", capabilities)
                break
            except (ConnectionError, urllib.error.URLError):
                if time.monotonic() > start_deadline:
                    raise EngineFailed("WebKitWebDriver did not answer")
                time.sleep(0.2)
        self.base = "/session/" + created["sessionId"]
        self.version = "WebKitGTK " + created["capabilities"].get("browserVersion", "")
        self.seen = 0

    def call(self, method, path, body=None):
        request = urllib.request.Request(
            "http://127.0.0.1:%d%s" % (self.port, path), method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=START_LIMIT) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            raise EngineFailed("%s %s: %s" % (method, path, error.read()[:300]))

    def session(self, method, path, body=None):
        return self.call(method, self.base + path, body)

    def inner(self):
        return self.session("POST", "/execute/sync", {"script": "return [innerWidth, innerHeight]",
                                                      "args": []})

    def open(self, url, width, height):
        # The window holds the toolbar above the page and, after a download,
        # the bar of downloads below it: the viewport is checked at every
        # load. A resize takes effect a moment later.
        inner = self.inner()
        tries = 0
        while inner != [width, height]:
            tries += 1
            if tries > 4:
                raise EngineFailed("the viewport came to %s, not %dx%d" % (inner, width, height))
            rect = self.session("GET", "/window/rect")
            self.session("POST", "/window/rect", {"width": rect["width"] + width - inner[0],
                                                  "height": rect["height"] + height - inner[1]})
            before = None
            for _ in range(20):
                time.sleep(0.05)
                inner = self.inner()
                if inner == before:
                    break
                before = inner
        self.session("POST", "/url", {"url": url})
        self.watch_reports()

    def evaluate(self, expression):
        script = ("const done = arguments[arguments.length - 1]; (%s).then(done, "
                  "(e) => done(JSON.stringify({kestravolnScriptFailed: String(e)})));" % as_value(expression))
        value = json.loads(self.session("POST", "/execute/async", {"script": script, "args": []}))
        if isinstance(value, dict) and "kestravolnScriptFailed" in value:
            raise EngineFailed("page script failed: %s" % value["kestravolnScriptFailed"])
        return value

    def _find(self, selector):
        found = self.session("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(found.values()))

    def _focused(self):
        return next(iter(self.session("GET", "/element/active").values()))

    def type_text(self, text):
        self.session("POST", "/element/%s/value" % self._focused(), {"text": text})

    def press_enter(self):
        self.session("POST", "/element/%s/value" % self._focused(), {"text": "\ue007"})

    def click(self, selector):
        self.session("POST", "/element/%s/click" % self._find(selector), {})

    def set_files(self, selector, paths):
        self.session("POST", "/element/%s/value" % self._find(selector), {"text": "\n".join(paths)})

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.session("GET", "/screenshot")))

    def requests(self):
        return ["(through the proxy) " + r for r in self.sentinel.seen[self.seen:]]

    def forget_requests(self):
        self.seen = len(self.sentinel.seen)

    def close(self):
        try:
            self.session("DELETE", "")
        except Exception:
            pass
        for process in reversed(self.processes):
            process.terminate()
            chromium_driver.wait_or_kill(process)
        self.sentinel.close()
        self.log.close()


def start(name, work):
    """A session of the engine, its watch of requests proved."""
    session = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[name](work)
    try:
        session.prove_watch()
    except Exception:
        session.close()
        raise
    return session
