#!/usr/bin/env python3
"""The web page's program against the native one on the benchmark's normal
scenario (1999 mark records, 1999 roster numbers; bench/make_inputs.cc):
the median time of a whole run, native and in the page's glue under node
and in headless Chromium, and their ratios to native. A benchmark, not a
test: nothing fails on a slow machine (docs/performance.md).

    web_bench.py BUILD BUILD_WEB [RUNS]

native: the program started as a process (bench/spawn_time.c's way is not
  used: Python starts it), its console a pipe, the result file on disk;
node: a fresh instance of the module per run (web/kestravoln_glue.js), the
  files in memory, the console's bytes kept;
page: the same in kestravoln.html, opened from file:// in headless Chromium,
  each run through the page's glue.
Each time covers a whole run: start (process or instance), loading, the
result file, the end.
"""
import base64
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import guide_browser_test as driver  # noqa: E402

# A run in JavaScript: `files` [[name, base64]], `input` base64; returns the
# milliseconds of each run.
RUNS_JS = r"""
async function timeRuns(factory, wasm, files, input, runs) {
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const given = files.map(([name, data]) => ({ name: new TextEncoder().encode(name), bytes: bytes(data) }));
  const typed = bytes(input);
  const times = [];
  for (let i = 0; i < runs; ++i) {
    let rest = typed;
    const out = [];
    const start = performance.now();
    const status = await runKestravoln(factory, wasm, {
      files: given,
      output: (stream, b) => out.push(b),
      input: async (capacity) => { const b = rest.subarray(0, capacity); rest = rest.subarray(b.length); return b; },
      fileClosed: () => {},
    });
    times.push(performance.now() - start);
    if (status !== 0) throw new Error('status ' + status);
  }
  return times;
}
"""


def main():
    build, web = (os.path.abspath(a) for a in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    work = os.path.join(web, "bench")
    os.makedirs(work, exist_ok=True)
    make_inputs = os.path.join(work, "make_inputs")
    subprocess.run(["g++", "-std=c++20", "-O2", "-o", make_inputs,
                    os.path.join(ROOT, "bench", "make_inputs.cc")], check=True)
    subprocess.run([make_inputs, work, "0"], check=True, stdout=subprocess.DEVNULL)
    folder = os.path.join(work, "normal")
    names = [n for n in sorted(os.listdir(folder)) if n.endswith(".txt") and n != "answers.txt"]
    files = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            files.append([name, base64.b64encode(f.read()).decode()])
    with open(os.path.join(folder, "answers.txt"), "rb") as f:
        answers = f.read()

    native = []
    for _ in range(runs):
        start = time.perf_counter()
        run = subprocess.run([os.path.join(build, "kestravoln")], cwd=folder, input=answers,
                             capture_output=True)
        native.append((time.perf_counter() - start) * 1000)
        if run.returncode != 0:
            sys.exit("native run ended with %d" % run.returncode)

    node_script = RUNS_JS + r"""
const path = require('path'), fs = require('fs');
const web = process.argv[1];
global.runKestravoln = require(path.join(%s, 'web', 'kestravoln_glue.js')).runKestravoln;
process.setMaxListeners(0);
const [files, input, runs] = JSON.parse(fs.readFileSync(0, 'utf8'));
timeRuns(require(path.join(web, 'kestravoln.js')), fs.readFileSync(path.join(web, 'kestravoln.wasm')),
         files, input, runs).then((t) => console.log(JSON.stringify(t)));
""" % json.dumps(ROOT)
    result = subprocess.run(["node", "-e", node_script, web], capture_output=True, check=True,
                            input=json.dumps([files, base64.b64encode(answers).decode(), runs]).encode())
    node = json.loads(result.stdout)

    page = None
    executable = driver.browser()
    if executable:
        profile = tempfile.mkdtemp()
        chrome = driver.Browser(executable, profile)
        try:
            target = chrome.send("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = chrome.send("Target.attachToTarget",
                                  {"targetId": target, "flatten": True})["sessionId"]
            chrome.send("Page.enable", session=session)
            url = urllib.parse.urljoin("file:", urllib.request.pathname2url(
                os.path.join(web, "kestravoln.html")))
            chrome.send("Page.navigate", {"url": url}, session=session)
            chrome.wait_for("Page.loadEventFired", session)
            expression = "(%s)(KestravolnModule, Uint8Array.from(atob(KESTRAVOLN_WASM), " \
                         "(c) => c.charCodeAt(0)), %s, %s, %d).then(JSON.stringify)" % (
                             RUNS_JS.strip().replace("async function timeRuns", "async function"),
                             json.dumps(files), json.dumps(base64.b64encode(answers).decode()),
                             runs)
            result = chrome.send("Runtime.evaluate", {"expression": expression,
                                                      "awaitPromise": True,
                                                      "returnByValue": True}, session=session)
            if "exceptionDetails" in result:
                sys.exit("the page's runs failed: %s" % result["exceptionDetails"])
            page = json.loads(result["result"]["value"])
        finally:
            chrome.close()

    base = statistics.median(native)
    print("1999 by 1999, median of %d whole runs:" % runs)
    print("  native %8.2f ms" % base)
    print("  node   %8.2f ms  %5.1f x native" % (statistics.median(node),
                                                 statistics.median(node) / base))
    if page:
        print("  page   %8.2f ms  %5.1f x native (headless Chromium)" % (
            statistics.median(page), statistics.median(page) / base))
    else:
        print("  page   skipped: chromium is missing")


if __name__ == "__main__":
    main()
