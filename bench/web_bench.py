#!/usr/bin/env python3
"""The web page against the native program, in each of the three engines of
tests/web/browsers.py (Chromium, Firefox ESR, WebKitGTK). A benchmark, not
a test: nothing fails on a slow machine (docs/performance.md).

    web_bench.py BUILD BUILD_WEB [RUNS [COLD] [ENGINE...]]

The first prompt: the milliseconds from the moment the page began to load
to the moment the program first waits for a line (the page's record of
it), on COLD cold loads in each engine, each the first load of the page in
a browser started afresh with a new profile (what a double-click on the
file does), and on RUNS warm ones, the page loaded again in the same
browser. The page's start-up is in it: the script read, the wasm decoded
from its base64 and compiled, the program started up to its first prompt.

The 1999-by-1999 run (the benchmark's normal scenario, 1999 mark records
and 1999 roster numbers; bench/make_inputs.cc): the median time of RUNS
whole runs, native and in the page's glue, under node and in each engine,
and their ratios to native.
native: the program started as a process (bench/spawn_time.c's way is not
  used: Python starts it), its console a pipe, the result file on disk;
node: a fresh instance of the module per run (web/kestravoln_glue.js), the
  files in memory, the console's bytes kept;
page: the same in kestravoln.html, opened from file://, each run through
  the page's glue.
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

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browsers  # noqa: E402

# A run in JavaScript: `files` [[name, base64]], `input` base64; returns the
# milliseconds of each run. The module is compiled once, as the page does.
RUNS_JS = r"""
async function timeRuns(factory, wasm, files, input, runs) {
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const given = files.map(([name, data]) => ({ name: new TextEncoder().encode(name), bytes: bytes(data) }));
  const typed = bytes(input);
  const compiled = await compileKestravoln(wasm);
  const times = [];
  for (let i = 0; i < runs; ++i) {
    let rest = typed;
    const out = [];
    const start = performance.now();
    const status = await runKestravoln(factory, compiled, {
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

FIRST_PROMPT = "new Promise((resolve) => { const r = window.kestravolnRecord; const look = () => " \
    "r.firstPrompt !== null ? resolve(r.firstPrompt) : setTimeout(look, 5); look(); })"


def page_runs(engine, html, files, answers, runs):
    engine.open(browsers.url_of(html), 1280, 800)
    expression = "(%s)(KestravolnModule, Uint8Array.from(atob(KESTRAVOLN_WASM), (c) => c.charCodeAt(0))," \
                 " %s, %s, %d)" % (RUNS_JS.strip().replace("async function timeRuns", "async function"),
                                   json.dumps(files), json.dumps(base64.b64encode(answers).decode()), runs)
    return engine.evaluate(expression)


def first_prompts(name, html, work, cold, warm):
    colds, warms = [], []
    for _ in range(cold):
        engine = browsers.start(name, work)
        try:
            engine.open(browsers.url_of(html), 1280, 800)
            colds.append(engine.evaluate(FIRST_PROMPT))
            if not warms:
                for _ in range(warm):
                    engine.open(browsers.url_of(html), 1280, 800)
                    warms.append(engine.evaluate(FIRST_PROMPT))
        finally:
            engine.close()
    return colds, warms


def main():
    build, web = (os.path.abspath(a) for a in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    cold = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    engines = sys.argv[5:] or list(browsers.ENGINES)
    html = os.path.join(web, "kestravoln.html")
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
const glue = require(path.join(%s, 'web', 'kestravoln_glue.js'));
global.runKestravoln = glue.runKestravoln;
global.compileKestravoln = glue.compileKestravoln;
process.setMaxListeners(0);
const [files, input, runs] = JSON.parse(fs.readFileSync(0, 'utf8'));
timeRuns(require(path.join(web, 'kestravoln.js')), fs.readFileSync(path.join(web, 'kestravoln.wasm')),
         files, input, runs).then((t) => console.log(JSON.stringify(t)));
""" % json.dumps(ROOT)
    result = subprocess.run(["node", "-e", node_script, web], capture_output=True, check=True,
                            input=json.dumps([files, base64.b64encode(answers).decode(), runs]).encode())
    node = json.loads(result.stdout)

    pages, prompts, versions = {}, {}, {}
    scratch = tempfile.mkdtemp(dir=work)
    for name in engines:
        try:
            engine = browsers.start(name, scratch)
        except (browsers.EngineMissing, browsers.EngineFailed) as error:
            pages[name] = "skipped: %s" % error
            continue
        try:
            versions[name] = engine.version
            pages[name] = page_runs(engine, html, files, answers, runs)
        finally:
            engine.close()
        prompts[name] = first_prompts(name, html, scratch, cold, runs)

    base = statistics.median(native)
    print("1999 by 1999, median of %d whole runs:" % runs)
    print("  native                %8.2f ms" % base)
    print("  node                  %8.2f ms  %5.1f x native" % (statistics.median(node),
                                                               statistics.median(node) / base))
    for name in engines:
        times = pages[name]
        if isinstance(times, str):
            print("  page, %-15s %s" % (name, times))
        else:
            print("  page, %-15s %8.2f ms  %5.1f x native  (%s)" % (
                name, statistics.median(times), statistics.median(times) / base, versions[name]))
    print("first prompt, ms after the page began to load (median and largest):")
    for name in engines:
        if name in prompts:
            colds, warms = prompts[name]
            print("  %-8s cold %6.1f, %6.1f (%d loads, each in a new browser);"
                  " warm %6.1f, %6.1f (%d loads)" % (
                      name, statistics.median(colds), max(colds), len(colds),
                      statistics.median(warms), max(warms), len(warms)))


if __name__ == "__main__":
    main()
