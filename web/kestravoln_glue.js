// The page's side of the program's system (system/system_web.cc): one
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
// fileClosed(name, bytes): a file the program wrote, complete;
// started(put): called once the program runs; put(name, bytes) puts a file
//   into its folder while it waits for a line (a file the teacher dropped).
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
  // A file goes into the program's folder before the run or while the
  // program waits for a line (asyncify has then unwound it, and a call in
  // is an ordinary one).
  const put = (nameBytes, fileBytes) => {
    const name = module._malloc(Math.max(nameBytes.length, 1));
    const bytes = module._malloc(Math.max(fileBytes.length, 1));
    module.HEAPU8.set(nameBytes, name);
    module.HEAPU8.set(fileBytes, bytes);
    module._kestravoln_put_file(name, nameBytes.length, bytes, fileBytes.length);
    module._free(name);
    module._free(bytes);
  };
  for (const file of options.files) put(file.name, file.bytes);
  if (options.started) options.started(put);
  return await module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
}

if (typeof module !== 'undefined') module.exports = { runKestravoln };
