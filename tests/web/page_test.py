#!/usr/bin/env python3
"""The web page in the three engines that teachers' browsers are built on
(Chromium, Firefox ESR, WebKitGTK; tests/web/browsers.py), as a teacher
uses it: opened from a file:// address with the network off, the files
dropped on it or picked with its button, the answers typed at its input
line as key events; on each case of a table, the page's run against the
native program's run with the same files and the same typed bytes.

    page_test.py BUILD_WEB/kestravoln.html BUILD/kestravoln [ENGINE...]

ENGINE is chromium, firefox or webkit; all three when none is named. Every
case runs in every engine, and every failure names its engine. For each case:
  - the banner and the first prompt are on the page before anything is
    typed, and the input line carries the program's question as its label
    (the status is a live region, the console not);
  - the files are dropped (names in UTF-8 as Linux keeps them, in NFD where
    a Mac would hand them over so) or picked, and the answers typed; a name
    not in the page's folder is held with a Japanese message naming it and
    where to put the file, and reaches the program only when Enter is
    pressed on it once more;
  - the program's standard output and standard error, as bytes, and its
    exit status are the native program's; the console on the page shows
    the program's output decoded from Shift_JIS, each typed line after its
    prompt; the page's status says in Japanese what the end means;
  - the result file, downloaded through the run's download, has the native
    program's bytes (the date line aside: the page's is the Windows
    program's form, within a minute of the native run's and the local time
    of the run in the time zone of Tokyo, nine hours east of UTC, given to
    the browser and the native program alike) and its own name;
    the table view shows its rows under 番号 and 点数.
Besides the cases, in each engine:
  - the page's Shift_JIS table is the one a strict decoder gives when a new
    one is taken after each refusal, and each code is what Python's cp932
    gives (a WebKit decoder carries a refused byte into its next call);
  - the end: Enter after it says how to start again, 「もう一度はじめから」
    puts the focus in the input line, a run broken off by a fault says so in
    Japanese and the next run starts as ever;
  - a file too large for the page is refused with its name, and the files
    dropped with it come in;
  - at 1280 x 800, 1024 x 768 and 390 x 844: nothing scrolls the page
    sideways, the console keeps its lines whole and scrolls on its own, the
    steps and the drop zone (and on the larger screens the input line) are
    on the first screen, the status of the end is in view, and the table
    comes into view when asked for;
  - a browser without WebAssembly, and a policy without 'wasm-unsafe-eval',
    get the page's Japanese sentence and nothing of the program;
  - no request leaves the page, and the page's scripts report no error.
What the guide's section on the page (3.5) quotes in 「」 is on the page at
the end of one of the cases. Pictures are kept in the build folder for a
person to look at: page-ENGINE-CASE.png after each case, and
page-ENGINE-WIDTHxHEIGHT[-end|-table].png of the screens.
Exits 0 when all holds, 1 with the failures listed.
"""
import base64
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WAIT = 30  # seconds for the page to come to a state


def example(name):
    with open(os.path.join(ROOT, "examples", name), "rb") as f:
        return f.read()


# The time zone of every run (nine hours east of UTC).
ZONE = "Asia/Tokyo"


def nfc(text):
    return unicodedata.normalize("NFC", text)


def sjis(text):
    return nfc(text).encode("cp932")


class Held(str):
    """A typed name that the page holds back, as it is not in its folder."""


class Chosen(str):
    """A name put into the input line with its button in the folder's list."""


ELEVEN = "".join("3,%d\n" % k for k in range(1, 12)).encode()
BLANK = b"24116,57\r\n24117,\r\n24118,68\r\n24119,62\r\n"
FOUR = b"24116\r\n24117\r\n24118\r\n24119\r\n"
SAMPLE = [("data.txt", example("data.txt")), ("meibo.txt", example("meibo.txt"))]
# A file far larger than the page takes (sparse on the disk).
TOO_LARGE = ("年度まとめ_backup.csv", 1200 * 1000 * 1000)
# Each case: its name (for the picture), the files (name as the disk has it,
# bytes), the lines typed, the result file's name, the words of the page's
# status at the end; then how the files come (dropped on the drop zone or
# beside it, or picked) and a line typed before they come, and a file that
# comes with them too large for the page.
CASES = [
    ("sample", SAMPLE, ["data.txt", "", ""], "data.MATCH.csv", ["終了コード 0", "ダウンロード"]),
    ("typed-first", SAMPLE, ["", ""], "data.MATCH.csv", ["終了コード 0"], "drop", "data.txt"),
    ("japanese-names", [("２年１組データ.txt", example("data.txt")), ("名簿.txt", example("meibo.txt"))],
     [Chosen("２年１組データ.txt"), Chosen("名簿.txt"), ""], "２年１組データ.MATCH.csv", ["終了コード 0"]),
    ("full-width-names", [("１０組.txt", example("data.txt")), ("Ａ組名簿.txt", example("meibo.txt"))],
     ["１０組.txt", "Ａ組名簿.txt", ""], "１０組.MATCH.csv", ["終了コード 0"]),
    ("other-characters", [("а㍉㍻.txt", example("data.txt")), ("meibo.txt", example("meibo.txt"))],
     ["а㍉㍻.txt", "", ""], "а㍉㍻.MATCH.csv", ["終了コード 0"]),
    # A name as a Mac hands it over (デ as テ and U+3099), typed composed; a
    # name typed decomposed, the file's composed.
    ("decomposed-names", [("テ\u3099ータ.txt", example("data.txt")), ("ガ組名簿.txt", example("meibo.txt"))],
     ["データ.txt", "カ\u3099組名簿.txt", ""], "データ.MATCH.csv", ["終了コード 0"]),
    ("missing-roster", [("data.txt", example("data.txt"))], ["data.txt", Held(""), ""],
     "data.MATCH.csv", ["名簿ファイル「meibo.txt」", "終了コード 2", "もう一度はじめから",
                        "made:途中までの結果ファイル"]),
    ("name-without-dot", [("data.txt", example("data.txt"))], ["data", ""], None,
     ["終了コード 3", "注意の行"]),
    ("duplicates", [("d.txt", ELEVEN), ("meibo.txt", b"3\r\n")], ["d.txt", "", ""], "d.MATCH.csv",
     ["終了コード 0"]),
    ("blank-score-cell", [("d.txt", BLANK), ("meibo.txt", FOUR)], ["d.txt", "", ""], "d.MATCH.csv",
     ["終了コード 3", "注意の行", "このままでは使わないでください", "made:不完全な結果ファイル"]),
    ("picked", SAMPLE, ["data.txt", "", ""], "data.MATCH.csv", ["終了コード 0"], "pick"),
    # Dropped beside the drop zone, on the console, with a file too large.
    ("too-large", SAMPLE, ["data.txt", "", ""], "data.MATCH.csv", ["終了コード 0"], "drop-beside", None,
     TOO_LARGE),
]
# A typed name that Shift_JIS cannot hold (typed before the first answer of
# the sample): a character of the Basic Multilingual Plane, as WebKit's
# driver types no character beyond it.
BEYOND_SHIFT_JIS = "data\u2665.txt"
# Names that a WebKit decoder's table refused: their bytes as code page 932
# has them.
TABLE_NAMES = ["１０組.txt", "Ａ組名簿.txt", "а", "㍉", "㍻", "テ\u3099スト.txt"]
SCREENS = [(1280, 800), (1024, 768), (390, 844)]
VIEW = (1280, 800)  # the screen of the cases

# (The input line's label is found by its `for`: HTMLInputElement.labels,
# asked for on a page reloaded a few times, crashes the web process of
# WebKitGTK 2.50.)
STATE = r"""(() => { const r = window.kestravolnRecord; return {
  output: r.output, error: r.error, typed: r.typed, status: r.status, ended: r.ended,
  waiting: r.waiting, question: r.question,
  label: document.querySelector('label[for="line"]').textContent,
  shown: Array.from(document.querySelectorAll('#console span'), s => [s.className, s.textContent]),
  message: document.getElementById('message').textContent,
  statusText: document.getElementById('status').textContent,
  made: document.getElementById('made').textContent,
  files: Array.from(document.querySelectorAll('#files .file-name'), n => n.textContent),
  focused: document.activeElement ? document.activeElement.id : '',
}; })()"""

# The Shift_JIS table as a strict decoder gives it, a new one taken after
# each refusal, against the page's.
TABLE_CHECK = r"""(() => {
  const reference = new Map();
  let decoder = new TextDecoder('shift_jis', { fatal: true });
  const add = (bytes) => {
    let text;
    try { text = decoder.decode(new Uint8Array(bytes)); }
    catch (e) { decoder = new TextDecoder('shift_jis', { fatal: true }); return; }
    if (text.length >= 1 && !reference.has(text)) reference.set(text, bytes);
  };
  for (let b = 0; b < 0x80; ++b) add([b]);
  for (let b = 0xa1; b <= 0xdf; ++b) add([b]);
  for (let lead = 0x81; lead <= 0xfc; ++lead) {
    if ((lead >= 0xa0 && lead < 0xe0) || lead === 0xed || lead === 0xee) continue;
    for (let trail = 0x40; trail <= 0xfc; ++trail) if (trail !== 0x7f) add([lead, trail]);
  }
  for (let trail = 0x40; trail <= 0xfc; ++trail) {
    if (trail !== 0x7f) { add([0xed, trail]); add([0xee, trail]); }
  }
  const page = new Map(window.kestravolnRecord.shiftJisTable());
  const differ = [];
  for (const [text, bytes] of reference) {
    const own = page.get(text);
    if (!own || own.join() !== bytes.join()) differ.push([text, bytes, own || null]);
  }
  for (const [text, bytes] of page) if (!reference.has(text)) differ.push([text, null, bytes]);
  return { size: page.size, differ: differ.slice(0, 10), table: Array.from(page) };
})()"""

# Where things lie on the screen, and whether anything scrolls sideways.
LAYOUT = r"""(() => {
  const box = (e) => { if (!e) return null; const r = e.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom]; };
  const c = document.getElementById('console');
  const style = getComputedStyle(c);
  return {
    width: innerWidth, height: innerHeight,
    pageWidth: document.documentElement.scrollWidth,
    consoleWrap: style.whiteSpace, consoleOverflowX: style.overflowX,
    consoleWide: c.scrollWidth > c.clientWidth,
    steps: box(document.getElementById('steps')), drop: box(document.getElementById('drop')),
    choose: box(document.getElementById('choose')), line: box(document.getElementById('line')),
    send: box(document.getElementById('send')), status: box(document.getElementById('status')),
    made: box(document.querySelector('#made a')), table: box(document.querySelector('#view h2')),
    firstRow: box(document.querySelector('#view tbody tr')),
  }; })()"""

FAULT_ONCE = r"""(() => {
  const real = WebAssembly.instantiate;
  WebAssembly.instantiate = function () {
    WebAssembly.instantiate = real;
    return Promise.reject(new WebAssembly.RuntimeError('unreachable'));
  };
  return true; })()"""


def date_free(data, web):
    """The result file with its date line as <DATE>, and the date. The
    native program on Linux writes its C library's form; the page writes
    the Windows program's (MM/DD/YY HH:MM:SS, 17 bytes and 13 blanks)."""
    if web:
        match = re.search(rb"\r\n DATE  : ([01]\d/[0-3]\d/\d\d [0-2]\d:[0-5]\d:[0-6]\d) {13}\r\n", data)
        form = "%m/%d/%y %H:%M:%S"
    else:
        match = re.search(rb"\r\n DATE  : ([A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4}) {6}\r\n",
                          data)
        form = "%a %b %d %H:%M:%S %Y"
    if not match:
        return data, None
    stamp = time.mktime(time.strptime(match.group(1).decode(), form))
    return data[:match.start()] + b"\r\n<DATE>\r\n" + data[match.end():], stamp


NATIVE = {}


def native_run(binary, files, typed_bytes):
    """The native program in a folder of the files under their Shift_JIS
    names (of their NFC form), as the page's folder holds them (a Linux disk
    keeps the dropped names in UTF-8, which a typed Shift_JIS name would not
    find). The same files and input give the same run once."""
    key = (tuple(files), typed_bytes)
    if key in NATIVE:
        return NATIVE[key]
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
        NATIVE[key] = (run, results)
        return NATIVE[key]
    finally:
        shutil.rmtree(folder)


def guide_labels():
    """What the guide's section on the page quotes in 「」: the page's labels
    and the program's last line, each of which must be on the page."""
    with open(os.path.join(ROOT, "docs", "guide.md"), encoding="utf-8") as f:
        guide = f.read()
    section = guide[guide.index('<a id="s3-5"></a>'):]
    section = section[:section.index("<a id=", 1)]
    return sorted(set(re.findall("「([^」]+)」", section)))


class Run:
    """The page in one engine, and what went wrong there."""

    def __init__(self, engine, url, binary, shots, work):
        self.engine, self.url, self.binary, self.shots = engine, url, binary, shots
        self.work = os.path.join(work, "files-" + engine.name)
        os.makedirs(self.work, exist_ok=True)
        self.failures = []
        self.first_prompts = []
        self.texts = []  # what the page said at the end of each case
        self.current = "start"

    def fail(self, what, problem):
        self.failures.append("%s: %s: %s" % (self.engine.name, what, problem))

    def state(self):
        return self.engine.evaluate(STATE)

    def wait(self, condition, what):
        deadline = time.monotonic() + WAIT
        state = None
        while time.monotonic() < deadline:
            state = self.state()
            if condition(state):
                return state
            time.sleep(0.05)
        raise TimeoutError("the page did not come to %s (typed %d lines, message %r, status %r, "
                           "last shown %r)" % (what, len(state["typed"]), state["message"],
                                               state["statusText"], state["shown"][-2:]))

    def open(self, width=VIEW[0], height=VIEW[1], url=None):
        self.engine.open(url or self.url, width, height)

    def files_on_disk(self, case, files):
        folder = os.path.join(self.work, case)
        os.makedirs(folder, exist_ok=True)
        paths = []
        for name, data in files:
            paths.append(os.path.join(folder, name))
            with open(paths[-1], "wb") as f:
                if isinstance(data, int):
                    f.truncate(data)
                else:
                    f.write(data)
        return paths

    def type_line(self, text, keep=False):
        # What stands in the line (a refused name) is replaced, as by
        # selecting it; the keys go to the line.
        self.engine.evaluate("(() => { const l = document.getElementById('line'); %s l.focus(); "
                             "return true; })()" % ("" if keep else "l.value = '';"))
        if text:
            self.engine.type_text(text)
        self.engine.press_enter()

    def download(self, name, selector):
        """Clicks the download of the file `name` and returns its bytes."""
        for old in os.listdir(self.engine.downloads):
            os.remove(os.path.join(self.engine.downloads, old))
        label = self.engine.evaluate(
            "(() => { const a = Array.from(document.querySelectorAll(%s)).find(a => a.download === %s);"
            " if (!a) return null; a.click(); return a.getAttribute('aria-label'); })()"
            % (json.dumps(selector), json.dumps(name)))
        if label is None:
            return None, "no download of %r in %s" % (name, selector)
        if name not in label:
            return None, "the download's accessible name %r does not name the file" % label
        path = os.path.join(self.engine.downloads, name)
        deadline = time.monotonic() + WAIT
        size = -1
        while time.monotonic() < deadline:
            if os.path.exists(path) and os.path.getsize(path) == size:
                with open(path, "rb") as f:
                    return f.read(), None
            size = os.path.getsize(path) if os.path.exists(path) else -1
            time.sleep(0.2)
        return None, "no download named %r (downloads: %s)" % (name, os.listdir(self.engine.downloads))

    def case(self, case):
        name, files, lines, result_name, words = case[:5]
        self.current = name
        how = case[5] if len(case) > 5 else "drop"
        early = case[6] if len(case) > 6 else None
        extra = case[7] if len(case) > 7 else None
        paths = self.files_on_disk(name, files + ([extra] if extra else []))
        # A second early: a program's clock may stand some milliseconds
        # behind this one.
        self.started = int(time.time()) - 1
        self.open()
        first = self.wait(lambda s: s["waiting"], "its first prompt")
        self.first_prompts.append(self.engine.evaluate("window.kestravolnRecord.firstPrompt"))
        if not first["output"] or first["typed"]:
            self.fail(name, "no banner and prompt before anything was typed")
        if not first["question"].endswith(">") or first["label"] != first["question"]:
            self.fail(name, "the input line's label %r is not the program's question %r"
                      % (first["label"], first["question"]))
        if name == "sample":
            self.table()
            roles = self.engine.evaluate(
                "(() => { const c = document.getElementById('console'), s = document.getElementById('status');"
                " return [c.getAttribute('aria-live'), c.getAttribute('role'), s.getAttribute('role')]; })()")
            if roles != [None, None, "status"]:
                self.fail(name, "the console is a live region, or the status is not one: %r" % roles)
        if early is not None:
            self.type_line(early)
            state = self.wait(lambda s: s["message"], "a message on a name not in its folder")
            if quoted(early) not in state["message"] or "ファイルを入れる" not in state["message"] \
                    or state["typed"]:
                self.fail(name, "typed before the files: message %r, typed %r"
                          % (state["message"], state["typed"]))
        if how == "pick":
            self.engine.set_files("#pick", paths)
        else:
            self.engine.drop(paths, "#console" if how == "drop-beside" else "#drop")
        state = self.wait(lambda s: len(s["files"]) == len(files), "its %d files" % len(files))
        if extra:
            if quoted(extra[0]) not in state["message"] or "大きすぎる" not in state["message"] \
                    or extra[0] in state["files"]:
                self.fail(name, "the file too large: message %r, files %r"
                          % (state["message"], state["files"]))
        if early is not None:
            if "入りました" not in state["message"]:
                self.fail(name, "no word that the held name came in: %r" % state["message"])
            self.type_line("", keep=True)
        if name == "sample":
            self.type_line(BEYOND_SHIFT_JIS)
            state = self.wait(lambda s: s["message"], "a message on the typed name")
            if "\u2665" not in state["message"] or "シフトJIS" not in state["message"] \
                    or state["typed"]:
                self.fail(name, "the name beyond Shift_JIS: message %r, typed %r"
                          % (state["message"], state["typed"]))
        for line in lines:
            state = self.wait(lambda s: s["waiting"] or s["ended"], "a prompt")
            if state["ended"]:
                break
            typed = len(state["typed"])
            if isinstance(line, Chosen):
                self.engine.click('#files [aria-label=%s]' % json.dumps(line + " を入力欄に入れる", ensure_ascii=False))
                if self.engine.evaluate("document.getElementById('line').value") != line:
                    self.fail(name, "the name's button did not put %r in the input line" % line)
                self.engine.press_enter()
            else:
                self.type_line(line)
            if isinstance(line, Held):
                state = self.wait(lambda s: s["message"], "the message on a name not in its folder")
                if "まだこのページに入っていません" not in state["message"] \
                        or len(state["typed"]) != typed or not state["waiting"]:
                    self.fail(name, "a name not in the folder: message %r, typed %d lines"
                              % (state["message"], len(state["typed"])))
                self.type_line(line, keep=True)
        state = self.wait(lambda s: s["ended"], "the end of the run")
        expected_lines = [early] if early is not None else []
        expected_lines += [line for line in lines]
        self.compare(name, files, expected_lines, result_name, state)
        # The words of the status, and ("made:") those that name the run's
        # result files.
        for word in words:
            where = "made" if word.startswith("made:") else "statusText"
            said = state[where]
            if (word[len("made:"):] if where == "made" else word) not in said:
                self.fail(name, "the page's %s %r does not say %r"
                          % ("result files" if where == "made" else "status", said, word))
        if state["made"] and not any(w.startswith("made:") for w in words) \
                and not state["made"].startswith("結果ファイル："):
            self.fail(name, "the run's result files are called %r" % state["made"])
        self.texts.append(self.engine.evaluate("document.body.innerText"))
        self.engine.screenshot(os.path.join(self.shots, "page-%s-%s.png" % (self.engine.name, name)))
        if name == "sample":
            self.the_end()
        self.check_reports(name)

    def guide_quotes(self):
        """What the guide's section on the page quotes is what the page says
        in some case ("…" standing for any text)."""
        labels = guide_labels()
        if not labels:
            self.fail("guide", "the guide's section on the page quotes no label")
        for label in labels:
            pattern = ".*".join(re.escape(part) for part in label.split("…"))
            if not any(re.search(pattern, text) for text in self.texts):
                self.fail("guide", "the guide quotes 「%s」, which the page never says" % label)

    def compare(self, name, files, lines, result_name, state):
        typed = b"".join(bytes(t) for t in state["typed"])
        run, native_files = native_run(self.binary, files, typed)
        if typed != b"".join(sjis(line) + b"\r\n" for line in lines[:len(state["typed"])]):
            self.fail(name, "the typed bytes %r are not the lines in Shift_JIS" % typed)
        if bytes(state["output"]) != run.stdout:
            self.fail(name, "standard output differs:\n page   %r\n native %r"
                      % (bytes(state["output"])[-300:], run.stdout[-300:]))
        if bytes(state["error"]) != run.stderr:
            self.fail(name, "standard error differs: page %r, native %r"
                      % (bytes(state["error"]), run.stderr))
        if state["status"] != run.returncode:
            self.fail(name, "status %r, native %r" % (state["status"], run.returncode))
        shown = "".join(text for kind, text in state["shown"] if kind != "echo")
        if shown != run.stdout.decode("cp932").replace("\r\n", "\n") \
                + run.stderr.decode("cp932").replace("\r\n", "\n"):
            self.fail(name, "the console on the page is not the program's output as text")
        echoes = [text for kind, text in state["shown"] if kind == "echo"]
        if echoes != [nfc(line) + "\n" for line in lines[:len(echoes)]] \
                or len(echoes) != len(state["typed"]):
            self.fail(name, "the typed lines on the page: %r" % echoes)
        if result_name is None:
            if set(native_files) != {nfc(f) for f, _ in files}:
                self.fail(name, "the native run made %s" % sorted(native_files))
            return
        if result_name not in state["files"]:
            self.fail(name, "the result file %r is not in the page's folder: %r"
                      % (result_name, state["files"]))
            return
        downloaded, problem = self.download(result_name, "#made a")
        if problem:
            self.fail(name, problem)
            return
        page_file, page_date = date_free(downloaded, True)
        native_file, native_date = date_free(native_files.get(result_name, b""), False)
        if page_file != native_file:
            self.fail(name, "the downloaded result file differs:\n page   %r\n native %r"
                      % (page_file[:400], native_file[:400]))
        if page_date is None or native_date is None or abs(page_date - native_date) > 60:
            self.fail(name, "the result's dates: page %s, native %s" % (page_date, native_date))
        elif not self.started <= page_date <= time.time():
            self.fail(name, "the page's date is not the local time in %s of the run: %s, the "
                      "run from %s" % (ZONE, time.ctime(page_date), time.ctime(self.started)))
        view = self.engine.evaluate(
            "(() => { Array.from(document.querySelectorAll('#made button.show'))"
            ".find(b => b.getAttribute('aria-label') === %s).click();"
            " return { head: Array.from(document.querySelectorAll('#view th'), c => c.textContent),"
            " rows: Array.from(document.querySelectorAll('#view tbody tr'),"
            " r => Array.from(r.cells, c => c.textContent)) }; })()"
            % json.dumps(result_name + " を表で見る"))
        text = native_files[result_name].decode("cp932").split("\r\n")
        rule = max(i for i, t in enumerate(text) if re.fullmatch("=+", t))
        expected = []
        for t in text[rule + 1:]:
            if t == "":
                break
            number, _, score = t.partition(",")
            expected.append([number.strip(), score.strip()])
        if view["head"] != ["番号", "点数"] or view["rows"] != expected:
            self.fail(name, "the table view shows %r %r, not %r" % (view["head"], view["rows"][:5],
                                                                  expected[:5]))

    def table(self):
        """The page's Shift_JIS table, and the names a WebKit table refused."""
        checked = self.engine.evaluate(TABLE_CHECK)
        if checked["differ"]:
            self.fail("table", "the page's Shift_JIS table differs from a strict decoder's "
                      "(character, decoder's, page's): %r" % checked["differ"])
        # Code page 932 as iconv has it, from which the program's own table
        # is made (base/make_cp932_table.sh); ASCII is its own code.
        beyond = [(text, code) for text, code in checked["table"] if ord(text) >= 0x80]
        converted = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], capture_output=True,
                                   input="".join(text + "\n" for text, _ in beyond).encode())
        codes = converted.stdout.split(b"\n")[:-1]
        wrong = [(text, code, codes[i] if i < len(codes) else None)
                 for i, (text, code) in enumerate(beyond)
                 if converted.returncode != 0 or i >= len(codes) or codes[i] != bytes(code)]
        if wrong or checked["size"] < 7000:
            self.fail("table", "%d codes, not as code page 932 has them: %r"
                      % (checked["size"], wrong[:10]))
        for text in TABLE_NAMES:
            got = self.engine.evaluate("window.kestravolnRecord.shiftJis(%s)" % json.dumps(text))
            if got != list(sjis(text)):
                self.fail("table", "%r goes to the program as %r, not %r" % (text, got, list(sjis(text))))

    def the_end(self):
        """After the sample's end: Enter, the focus after starting again, a
        fault, and the run after it."""
        self.current = "the end"
        self.type_line("", keep=True)
        state = self.wait(lambda s: s["message"], "a message on Enter after the end")
        if "もう一度はじめから" not in state["message"] or state["typed"] != [list(b"data.txt\r\n"),
                                                                        list(b"\r\n"), list(b"\r\n")]:
            self.fail("the end", "Enter after the end: message %r" % state["message"])
        self.engine.click("#again")
        state = self.wait(lambda s: s["waiting"] and not s["ended"], "its first prompt once more")
        if state["focused"] != "line":
            self.fail("the end", "after 「もう一度はじめから」 the focus is on %r, not the input line"
                      % state["focused"])
        if "data.MATCH.csv" not in state["files"] or state["message"]:
            self.fail("the end", "starting again: files %r, message %r" % (state["files"], state["message"]))
        self.engine.evaluate(FAULT_ONCE)
        self.engine.evaluate("document.getElementById('again').click()")
        state = self.wait(lambda s: s["ended"], "the end of a run broken off")
        if state["status"] != "fault" or "プログラムが途中で止まりました" not in state["statusText"] \
                or "不具合" not in state["statusText"]:
            self.fail("the end", "a run broken off: status %r, %r" % (state["status"], state["statusText"]))
        self.engine.evaluate("document.getElementById('again').click()")
        state = self.wait(lambda s: s["waiting"] and not s["ended"], "a prompt after the fault")
        if not state["output"]:
            self.fail("the end", "the run after the fault shows nothing")

    def screens(self):
        """The page at each size of screen: the first screen, the end of the
        sample run, the table."""
        paths = self.files_on_disk("screens", SAMPLE)
        for width, height in SCREENS:
            what = self.current = "%dx%d" % (width, height)
            self.open(width, height)
            self.wait(lambda s: s["waiting"], "its first prompt")
            first = self.engine.evaluate(LAYOUT)
            self.engine.screenshot(os.path.join(self.shots, "page-%s-%s.png" % (self.engine.name, what)))
            if (first["width"], first["height"]) != (width, height):
                self.fail(what, "the viewport is %dx%d" % (first["width"], first["height"]))
            wanted = ["steps", "drop", "choose"] + (["line", "send"] if width >= 1000 else [])
            for part in wanted:
                if not inside(first[part], width, height):
                    self.fail(what, "%s is not whole on the first screen: %r" % (part, first[part]))
            self.engine.drop(paths)
            self.wait(lambda s: len(s["files"]) == 2, "its files")
            for line in ["data.txt", "", ""]:
                self.wait(lambda s: s["waiting"], "a prompt")
                self.type_line(line)
            self.wait(lambda s: s["ended"], "the end of the run")
            end = self.engine.evaluate(LAYOUT)
            self.engine.screenshot(os.path.join(self.shots, "page-%s-%s-end.png" % (self.engine.name, what)))
            if not inside(end["status"], width, height):
                self.fail(what, "the status of the end is not in view: %r" % (end["status"],))
            self.engine.evaluate("document.querySelector('#made button.show').click()")
            time.sleep(0.3)
            shown = self.engine.evaluate(LAYOUT)
            self.engine.screenshot(os.path.join(self.shots, "page-%s-%s-table.png" % (self.engine.name, what)))
            if not (inside(shown["table"], width, height) and inside(shown["firstRow"], width, height)):
                self.fail(what, "the table is not in view: heading %r, first row %r"
                          % (shown["table"], shown["firstRow"]))
            for when, layout in (("at the start", first), ("at the end", end), ("with the table", shown)):
                if layout["pageWidth"] > width:
                    self.fail(what, "the page scrolls sideways %s (%d pixels wide)"
                              % (when, layout["pageWidth"]))
                if layout["consoleWrap"] != "pre" or layout["consoleOverflowX"] not in ("auto", "scroll"):
                    self.fail(what, "the console wraps its lines or does not scroll on its own: %s, %s"
                              % (layout["consoleWrap"], layout["consoleOverflowX"]))
            self.check_reports(what)

    def cannot_run(self, html_path):
        """The page where WebAssembly is missing, and where a policy forbids
        it."""
        with open(html_path, encoding="utf-8") as f:
            page = f.read()
        # The wasm's script, in the page's head, is the first.
        start = page.index("<script>") + len("<script>")
        end = page.index("</script>", start)
        script = page[start:end]
        old_hash = "'sha256-%s'" % base64.b64encode(hashlib.sha256(script.encode()).digest()).decode()
        without = "delete window.WebAssembly;\n" + script
        new_hash = "'sha256-%s'" % base64.b64encode(hashlib.sha256(without.encode()).digest()).decode()
        if old_hash not in page or " 'wasm-unsafe-eval'" not in page:
            self.fail("cannot run", "the page's policy lacks its script's hash or 'wasm-unsafe-eval'")
            return
        variants = [
            ("no-webassembly", page[:start].replace(old_hash, new_hash) + without + page[end:],
             "WebAssembly"),
            ("no-wasm-policy", page.replace(" 'wasm-unsafe-eval'", ""), "設定"),
        ]
        for what, text, word in variants:
            self.current = what
            path = os.path.join(self.work, what + ".html")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            self.open(url=browsers.url_of(path))
            deadline = time.monotonic() + WAIT
            while time.monotonic() < deadline:
                shown = self.engine.evaluate(
                    "(() => { const b = document.getElementById('cannot-run'); return { hidden: b.hidden,"
                    " text: b.textContent, page: document.getElementById('page').hidden,"
                    " body: document.body.innerText }; })()")
                if not shown["hidden"]:
                    break
                time.sleep(0.05)
            self.engine.screenshot(os.path.join(self.shots, "page-%s-%s.png" % (self.engine.name, what)))
            if shown["hidden"] or not shown["page"] or word not in shown["text"] \
                    or "このページは使えません" not in shown["text"] or "Microsoft Edge" not in shown["text"]:
                self.fail(what, "the page says %r" % shown["text"])
            if re.search(r"Error|Aborted|abort\(", shown["body"]):
                self.fail(what, "an English error is on the page: %r" % shown["body"][:300])
            # Chromium reports the policy's refusal itself.
            self.engine.reported()
            self.engine.forget_requests()

    def check_reports(self, what):
        for text in self.engine.reported():
            self.fail(what, "the browser reported: %s" % text[:300])
        for request in self.engine.requests():
            if not (request.startswith("file://") and request.endswith(".html")) \
                    and not request.startswith("blob:") and not request.startswith("data:"):
                self.fail(what, "a request left the page: %s" % request[:200])
        self.engine.forget_requests()


def quoted(text):
    return "「" + nfc(text) + "」"


def inside(box, width, height):
    return box is not None and box[0] >= -0.5 and box[1] >= -0.5 and box[2] <= width + 0.5 \
        and box[3] <= height + 0.5


def main():
    html_path, binary = (os.path.abspath(a) for a in sys.argv[1:3])
    engines = sys.argv[3:] or list(browsers.ENGINES)
    # Every run, the page's and the native program's, in a time zone that is
    # not UTC, so that the date line shows the local time.
    os.environ["TZ"] = ZONE
    time.tzset()
    url = browsers.url_of(html_path)
    shots = os.path.dirname(html_path)
    work = tempfile.mkdtemp()
    failures = []
    summary = []
    for name in engines:
        started = time.monotonic()
        try:
            engine = browsers.start(name, work)
        except browsers.EngineMissing as missing:
            failures.append("%s: %s (tools/packages/browser.txt, engines.txt)" % (name, missing))
            continue
        except (browsers.EngineFailed, TimeoutError, EOFError, OSError) as error:
            failures.append("%s: the browser did not start: %s" % (name, error))
            continue
        run = Run(engine, url, binary, shots, work)
        try:
            for case in CASES:
                run.case(case)
            run.guide_quotes()
            run.screens()
            run.cannot_run(html_path)
        except (TimeoutError, EOFError, OSError, KeyError, browsers.EngineFailed) as error:
            run.fail(run.current, "the browser session failed: %s" % error)
        finally:
            engine.close()
        failures += run.failures
        prompts = sorted(p for p in run.first_prompts if p is not None)
        summary.append("%s (%s): %d cases, the screens and the refusals in %.0f s, first prompt %s ms"
                       " after the load began"
                       % (name, engine.version, len(CASES), time.monotonic() - started,
                          "%.0f to %.0f" % (prompts[0], prompts[-1]) if prompts else "never"))
    shutil.rmtree(work, ignore_errors=True)
    for line in summary:
        print("page test: " + line)
    if failures:
        for failure in failures:
            print("page test: " + failure, file=sys.stderr)
        return 1
    print("page test: passed in %s (pictures in %s/page-*.png; no request left the page)"
          % (", ".join(engines), shots))
    return 0


if __name__ == "__main__":
    sys.exit(main())
