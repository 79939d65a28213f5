"""Makes kestravoln.html: web/page.html with the program's module, the wasm
(base64), the glue and the page's script inlined, and a content security
policy that lets run only that script and style (by their hashes) and the
wasm compile, and forbids every connection.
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
script = '\n'.join([
    read(module_js),
    read(web + '/kestravoln_glue.js'),
    'const KESTRAVOLN_WASM = "%s";' % wasm_base64,
    read(web + '/page.js'),
])
page = read(web + '/page.html')
style = page[page.index('<style>') + len('<style>'):page.index('</style>')]
policy = ("default-src 'none'; script-src %s 'wasm-unsafe-eval'; style-src %s; "
          "img-src 'none'; connect-src 'none'; form-action 'none'; base-uri 'none'"
          % (digest(script), digest(style)))
if '<script>@SCRIPT@</script>' not in page:
    sys.exit('make_page.py: <script>@SCRIPT@</script> missing in page.html')
for mark in ('@POLICY@', '@VERSION@'):
    if page.count(mark) < 1:
        sys.exit('make_page.py: %s missing in page.html' % mark)
page = page.replace('@POLICY@', policy).replace('@VERSION@', version)
page = page.replace('@SCRIPT@', script)
with open(output, 'w', encoding='utf-8', newline='\n') as f:
    f.write(page)
