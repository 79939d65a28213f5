// The page's side of the program's platform (streams/platform_web.cc): one
// run of the program, a fresh instance of its module each time. The same
// glue serves the page and the tests under node.
//   runKestravoln(factory, wasm, {files, output, input, fileClosed})
// factory: the module's factory (KestravolnModule); wasm: the bytes of the
//   program's wasm;
// files: [{name, bytes}], each a Uint8Array: the folder the run starts with,
//   names as their Shift_JIS bytes;
// output(stream, bytes): what the program writes, 1 standard output, 2
//   standard error, raw bytes;
// input(capacity): a Promise of at most `capacity` bytes of standard input,
//   empty at its end; the program waits for it;
// fileClosed(name, bytes): a file the program wrote, complete.
// Resolves to the exit status; rejects when the run broke off (a fault of
// the program, which the page reports).
'use strict';

async function runKestravoln(factory, wasm, options) {
  const module = await factory({
    wasmBinary: wasm,
    kvConsoleWrite: (stream, bytes) => options.output(stream, bytes),
    kvConsoleRead: (capacity) => options.input(capacity),
    kvFileClosed: (name, bytes) => options.fileClosed(name, bytes),
    // The runtime's own diagnostics, never the program's bytes.
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });
  for (const file of options.files) {
    const name = module._malloc(Math.max(file.name.length, 1));
    const bytes = module._malloc(Math.max(file.bytes.length, 1));
    module.HEAPU8.set(file.name, name);
    module.HEAPU8.set(file.bytes, bytes);
    module._kestravoln_put_file(name, file.name.length, bytes, file.bytes.length);
    module._free(name);
    module._free(bytes);
  }
  return await module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
}

if (typeof module !== 'undefined') module.exports = { runKestravoln };
