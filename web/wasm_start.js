// The program's wasm, from the base64 that make_page.py puts in front of
// this script: decoded and compiled as the page begins to load, in the
// page's head, so that the browser compiles it while it reads the rest of
// the page. The page's script (page.js) takes the compiled module from here;
// where the browser has no WebAssembly, or refuses to compile it, page.js
// says so.
'use strict';

const kestravolnWasm = (function () {
  function bytesOfBase64(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  const bytes = bytesOfBase64(KESTRAVOLN_WASM);
  let compiled = null;
  if (typeof WebAssembly === 'object' && typeof WebAssembly.compile === 'function') {
    compiled = WebAssembly.compile(bytes);
    // A refusal is the page script's to report.
    compiled.catch(() => {});
  }
  return { compiled };
})();
