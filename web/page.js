// The page: a console for the program, the page's folder of files, and a
// table view of a result file. Everything stays in the page: the files the
// teacher drops or picks are read here and handed to the program in memory.
'use strict';

(function () {
  const wasm = Uint8Array.from(atob(KESTRAVOLN_WASM), (c) => c.charCodeAt(0));
  const consoleView = document.getElementById('console');
  const lineForm = document.getElementById('line-form');
  const line = document.getElementById('line');
  const message = document.getElementById('message');
  const statusView = document.getElementById('status');
  const again = document.getElementById('again');
  const drop = document.getElementById('drop');
  const pick = document.getElementById('pick');
  const filesBody = document.querySelector('#files tbody');
  const view = document.getElementById('view');

  // Shift_JIS (code page 932) of each character, from the browser's own
  // decoder: the first code of a character wins, leaving out the NEC-selected
  // IBM extensions (lead bytes ED and EE), as an encoder of code page 932 does.
  const shiftJis = new Map();
  (function makeTable() {
    const decoder = new TextDecoder('shift_jis', { fatal: true });
    const add = (bytes) => {
      let text;
      try { text = decoder.decode(new Uint8Array(bytes)); } catch (e) { return; }
      if (text.length >= 1 && !shiftJis.has(text)) shiftJis.set(text, bytes);
    };
    for (let b = 0; b < 0x80; ++b) add([b]);
    for (let b = 0xa1; b <= 0xdf; ++b) add([b]);
    for (let lead = 0x81; lead <= 0xfc; ++lead) {
      if (lead >= 0xa0 && lead < 0xe0) continue;
      if (lead === 0xed || lead === 0xee) continue;
      for (let trail = 0x40; trail <= 0xfc; ++trail) if (trail !== 0x7f) add([lead, trail]);
    }
    for (let trail = 0x40; trail <= 0xfc; ++trail) {
      if (trail !== 0x7f) { add([0xed, trail]); add([0xee, trail]); }
    }
  })();

  // The Shift_JIS bytes of `text`, or the first character that has none.
  function toShiftJis(text) {
    const bytes = [];
    for (const ch of text) {
      const code = shiftJis.get(ch);
      if (code === undefined) return { missing: ch };
      bytes.push(...code);
    }
    return { bytes: new Uint8Array(bytes) };
  }
  const fromShiftJis = (bytes) => new TextDecoder('shift_jis').decode(bytes);
  const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

  // The page's folder: name (Shift_JIS bytes), its text and the bytes.
  const folder = [];
  // What the tests read of a run: the console's bytes as the program wrote
  // them, the typed lines, the status.
  const record = { output: [], error: [], typed: [], status: null, ended: false, waiting: false };
  window.kestravolnRecord = record;

  // The running program's way into its folder, while it runs.
  let putIntoProgram = null;

  function putFile(nameBytes, bytes, made) {
    const found = folder.find((f) => sameBytes(f.name, nameBytes));
    if (found) { found.bytes = bytes; found.made = found.made || made; }
    else folder.push({ name: nameBytes, text: fromShiftJis(nameBytes), bytes, made });
    showFolder();
  }

  function showFolder() {
    filesBody.textContent = '';
    for (const file of folder) {
      const row = filesBody.insertRow();
      const nameCell = row.insertCell();
      const name = document.createElement('button');
      name.className = 'name';
      name.type = 'button';
      name.textContent = file.text;
      name.title = 'この名前を入力欄に入れます';
      name.addEventListener('click', () => { line.value = file.text; line.focus(); });
      nameCell.appendChild(name);
      row.insertCell().textContent = file.bytes.length + ' バイト';
      const actions = row.insertCell();
      if (file.made) {
        const link = document.createElement('a');
        link.textContent = 'ダウンロード';
        link.download = file.text;
        link.href = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
        actions.appendChild(link);
        actions.appendChild(document.createTextNode(' '));
        const show = document.createElement('button');
        show.type = 'button';
        show.textContent = '表で見る';
        show.addEventListener('click', () => showTable(file));
        actions.appendChild(show);
      }
    }
  }

  // A result file as a table: each row after the header's rule, number and
  // score (or K), up to the first empty line.
  function showTable(file) {
    const lines = fromShiftJis(file.bytes).split('\r\n');
    const rules = [];
    lines.forEach((text, i) => { if (/^=+$/.test(text)) rules.push(i); });
    view.textContent = '';
    const heading = document.createElement('h2');
    heading.style.fontSize = '1em';
    heading.textContent = file.text;
    view.appendChild(heading);
    const table = document.createElement('table');
    const head = table.createTHead().insertRow();
    for (const label of ['番号', '得点']) {
      const th = document.createElement('th');
      th.textContent = label;
      head.appendChild(th);
    }
    const body = table.createTBody();
    for (let i = (rules.length ? rules[rules.length - 1] : -1) + 1; i < lines.length; ++i) {
      if (lines[i] === '') break;
      const cut = lines[i].indexOf(',');
      const row = body.insertRow();
      row.insertCell().textContent = cut < 0 ? lines[i] : lines[i].slice(0, cut).trim();
      row.insertCell().textContent = cut < 0 ? '' : lines[i].slice(cut + 1).trim();
    }
    view.appendChild(table);
  }

  async function addFiles(list) {
    const refused = [];
    for (const file of list) {
      const name = toShiftJis(file.name);
      if (name.missing !== undefined) { refused.push(file.name); continue; }
      const bytes = new Uint8Array(await file.arrayBuffer());
      putFile(name.bytes, bytes, false);
      if (putIntoProgram) putIntoProgram(name.bytes, bytes);
    }
    message.textContent = refused.length
      ? 'シフトJISにない文字を含む名前のファイルは使えません（名前を変えてください）：' + refused.join('、')
      : '';
  }
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    addFiles(Array.from(e.dataTransfer.files));
  });
  pick.addEventListener('change', () => {
    const chosen = Array.from(pick.files);
    pick.value = '';  // so that the same file can be chosen again
    addFiles(chosen);
  });

  // The console: the program's bytes, decoded from Shift_JIS for display.
  function show(text, className) {
    text = text.replace(/\r\n/g, '\n');
    // A write of the same kind as the last goes on in the same span, so a
    // long run does not leave a span for each record.
    const last = consoleView.lastChild;
    if (className !== 'echo' && last && last.className === (className || '') && last.firstChild) {
      last.firstChild.appendData(text);
      consoleView.scrollTop = consoleView.scrollHeight;
      return;
    }
    const span = document.createElement('span');
    span.className = className || '';
    span.textContent = text;
    consoleView.appendChild(span);
    consoleView.scrollTop = consoleView.scrollHeight;
  }

  // Typed lines wait here for the program; a read takes what it can.
  let pending = new Uint8Array(0);
  let waiting = null;
  function deliver() {
    record.waiting = waiting !== null && pending.length === 0;
    if (!waiting || pending.length === 0) return;
    const count = Math.min(waiting.capacity, pending.length);
    const bytes = pending.slice(0, count);
    pending = pending.slice(count);
    const resolve = waiting.resolve;
    waiting = null;
    record.waiting = false;
    resolve(bytes);
  }
  lineForm.addEventListener('submit', (e) => {
    e.preventDefault();
    if (record.ended) return;
    const text = line.value;
    const converted = toShiftJis(text);
    if (converted.missing !== undefined) {
      message.textContent = '「' + converted.missing +
        '」はシフトJISにない文字なので、プログラムに渡せません。別の文字で入力してください。';
      return;
    }
    message.textContent = '';
    line.value = '';
    show(text + '\n', 'echo');
    const bytes = new Uint8Array(converted.bytes.length + 2);
    bytes.set(converted.bytes);
    bytes.set([13, 10], converted.bytes.length);
    record.typed.push(Array.from(bytes));
    const joined = new Uint8Array(pending.length + bytes.length);
    joined.set(pending);
    joined.set(bytes, pending.length);
    pending = joined;
    deliver();
  });

  async function start() {
    consoleView.textContent = '';
    view.textContent = '';
    statusView.textContent = '実行中です。';
    again.hidden = true;
    record.output = [];
    record.error = [];
    record.typed = [];
    record.status = null;
    record.ended = false;
    pending = new Uint8Array(0);
    waiting = null;
    const decoders = { 1: new TextDecoder('shift_jis'), 2: new TextDecoder('shift_jis') };
    try {
      const status = await runKestravoln(KestravolnModule, wasm, {
        files: folder.map((f) => ({ name: f.name, bytes: f.bytes })),
        output: (stream, bytes) => {
          (stream === 2 ? record.error : record.output).push(...bytes);
          show(decoders[stream].decode(bytes, { stream: true }), stream === 2 ? 'error' : '');
        },
        input: (capacity) => new Promise((resolve) => { waiting = { capacity, resolve }; deliver(); }),
        fileClosed: (name, bytes) => putFile(name, bytes, true),
        started: (put) => { putIntoProgram = put; },
      });
      record.status = status;
      statusView.textContent = 'プログラムは終わりました（終了コード ' + status + '）。';
    } catch (e) {
      record.status = 'fault';
      statusView.textContent = 'プログラムが途中で止まりました：' + e;
    }
    putIntoProgram = null;
    record.ended = true;
    record.waiting = false;
    again.hidden = false;
    line.focus();
  }
  again.addEventListener('click', start);
  window.kestravolnStart = start;
  start();
  line.focus();
})();
