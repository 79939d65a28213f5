// The page's side of the program's system (system/system_web.cc): one
// run of the program, a fresh instance of its module each time. The same
// glue serves the page and the tests under node.
//   runKestravoln(factory, wasm, {files, output, input, fileClosed, started})
// factory: the module's factory (KestravolnModule); wasm: the bytes of the
//   program's wasm, or the module compileKestravoln made of them (the bytes
//   are compiled once, on the first run, and every later run of the same
//   bytes instantiates that module);
// files: [{name, bytes}], each a Uint8Array: the folder the run starts with,
//   names as their Shift_JIS bytes;
// output(stream, bytes): what the program writes, 1 standard output, 2
//   standard error, raw bytes;
// input(capacity): a Promise of at most `capacity` bytes of standard input,
//   empty at its end; the program waits for it;
// fileClosed(name, bytes): a file the program wrote, complete;
// started(put): called once the program runs; put(name, bytes) puts a file
//   into its folder while it waits for a line (a file the teacher dropped),
//   and throws a KestravolnNoRoom when the program's memory cannot take it.
// Resolves to the exit status; rejects when the run broke off (a fault of
// the program, which the page reports).
'use strict';

// A file the program's memory could not take: the folder is as it was.
class KestravolnNoRoom extends Error {}

const kestravolnCompiled = new WeakMap();

// The program's module compiled from its bytes, once for the same bytes.
function compileKestravoln(wasm) {
  if (wasm instanceof WebAssembly.Module) return Promise.resolve(wasm);
  let compiled = kestravolnCompiled.get(wasm);
  if (!compiled) {
    compiled = WebAssembly.compile(wasm);
    kestravolnCompiled.set(wasm, compiled);
  }
  return compiled;
}

async function runKestravoln(factory, wasm, options) {
  const compiled = await compileKestravoln(wasm);
  let refuse;
  const refused = new Promise((resolve, reject) => { refuse = reject; });
  const module = await Promise.race([refused, factory({
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled))
        .catch(refuse);
      return {};
    },
    kvConsoleWrite: (stream, bytes) => options.output(stream, bytes),
    kvConsoleRead: (capacity) => options.input(capacity),
    kvFileClosed: (name, bytes) => options.fileClosed(name, bytes),
    // The runtime's own diagnostics, never the program's bytes.
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  })]);
  // A file goes into the program's folder before the run or while the
  // program waits for a line (asyncify has then unwound it, and a call in
  // is an ordinary one).
  const put = (nameBytes, fileBytes) => {
    let name = 0, bytes = 0;
    try {
      name = module._malloc(Math.max(nameBytes.length, 1));
      bytes = module._malloc(Math.max(fileBytes.length, 1));
      if (!name || !bytes) throw new KestravolnNoRoom('no room for ' + fileBytes.length + ' bytes');
      module.HEAPU8.set(nameBytes, name);
      module.HEAPU8.set(fileBytes, bytes);
      module._kestravoln_put_file(name, nameBytes.length, bytes, fileBytes.length);
    } catch (e) {
      throw e instanceof KestravolnNoRoom ? e : new KestravolnNoRoom(String(e));
    } finally {
      if (name) module._free(name);
      if (bytes) module._free(bytes);
    }
  };
  for (const file of options.files) put(file.name, file.bytes);
  if (options.started) options.started(put);
  return await module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
}

if (typeof module !== 'undefined') module.exports = { runKestravoln, compileKestravoln, KestravolnNoRoom };
