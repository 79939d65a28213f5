"""Makes kestravoln.html: web/page.html with two scripts inlined: in its
head, the program's wasm (base64) and what starts its compilation
(wasm_start.js); at its end, the program's module, the glue and the page's
script. A content security policy lets run only those scripts and the
style (by their hashes) and the wasm compile, and forbids every connection.
  python3 make_page.py WEB_FOLDER MODULE_JS WASM OUTPUT VERSION"""
import base64
import hashlib
import sys

web, module_js, wasm, output, version = sys.argv[1:6]


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def digest(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode()


with open(wasm, 'rb') as f:
    wasm_base64 = base64.b64encode(f.read()).decode()
start = '\n'.join([
    'const KESTRAVOLN_WASM = "%s";' % wasm_base64,
    read(web + '/wasm_start.js'),
])
script = '\n'.join([
    read(module_js),
    read(web + '/kestravoln_glue.js'),
    read(web + '/page.js'),
])
page = read(web + '/page.html')
style = page[page.index('<style>') + len('<style>'):page.index('</style>')]
policy = ("default-src 'none'; script-src %s %s 'wasm-unsafe-eval'; style-src %s; "
          "img-src 'none'; connect-src 'none'; form-action 'none'; base-uri 'none'"
          % (digest(start), digest(script), digest(style)))
for mark in ('<script>@START@</script>', '<script>@SCRIPT@</script>', '@POLICY@', '@VERSION@'):
    if page.count(mark) < 1:
        sys.exit('make_page.py: %s missing in page.html' % mark)
page = page.replace('@POLICY@', policy).replace('@VERSION@', version)
page = page.replace('@START@', start).replace('@SCRIPT@', script)
with open(output, 'w', encoding='utf-8', newline='\n') as f:
    f.write(page)
