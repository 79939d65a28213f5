// The page: a console for the program, the page's folder of files, and a
// table view of a result file. Everything stays in the page: the files the
// teacher drops or picks are read here and handed to the program in memory.
'use strict';

(function () {
  // The script runs: the page's own word that it does not is not needed.
  const notStarted = document.getElementById('not-started');
  if (notStarted) notStarted.remove();

  const consoleView = document.getElementById('console');
  const lineForm = document.getElementById('line-form');
  const line = document.getElementById('line');
  const question = document.getElementById('question');
  const message = document.getElementById('message');
  const statusView = document.getElementById('status');
  const madeView = document.getElementById('made');
  const again = document.getElementById('again');
  const drop = document.getElementById('drop');
  const choose = document.getElementById('choose');
  const pick = document.getElementById('pick');
  const filesEmpty = document.getElementById('files-empty');
  const filesList = document.getElementById('files');
  const view = document.getElementById('view');

  const browsers = 'Microsoft Edge、Google Chrome、Firefox、Safari のどれかの新しい版で、このページを開いてください。';
  // The page cannot run the program: it says why, and the rest of it goes.
  function cannotRun(why) {
    const box = document.getElementById('cannot-run');
    box.textContent = why + browsers +
      '学校のパソコンで開けないときは、パソコンの管理者に相談するか、kestravoln.exe を使ってください（手引きの 3.5）。';
    box.hidden = false;
    document.getElementById('page').hidden = true;
  }
  if (typeof WebAssembly !== 'object' || !kestravolnWasm.compiled) {
    cannotRun('このブラウザーは WebAssembly（このページのプログラムを動かすしくみ）に対応していないため、' +
              'このページは使えません。');
    return;
  }

  // The program's module, compiled once for every run of the page; its
  // compilation began in the page's head (wasm_start.js).
  const compiled = kestravolnWasm.compiled;

  // Shift_JIS (code page 932) of each character, from the browser's own
  // decoder: the first code of a character wins, leaving out the NEC-selected
  // IBM extensions (lead bytes ED and EE), as an encoder of code page 932
  // does. Made when a name first holds a character beyond ASCII, with one
  // call of a lenient decoder over every code, each followed by a line end:
  // a code without a character gives U+FFFD (with the trail byte behind it
  // when that is ASCII), and the line ends keep every code's text apart, so
  // no decoder's recovery after a bad code can move the next one.
  let shiftJisTable = null;
  function shiftJisCodes() {
    if (shiftJisTable) return shiftJisTable;
    const codes = [];
    for (let b = 0xa1; b <= 0xdf; ++b) codes.push([b]);
    for (let lead = 0x81; lead <= 0xfc; ++lead) {
      if ((lead >= 0xa0 && lead < 0xe0) || lead === 0xed || lead === 0xee) continue;
      for (let trail = 0x40; trail <= 0xfc; ++trail) if (trail !== 0x7f) codes.push([lead, trail]);
    }
    for (let trail = 0x40; trail <= 0xfc; ++trail) {
      if (trail !== 0x7f) codes.push([0xed, trail], [0xee, trail]);
    }
    const bytes = new Uint8Array(codes.length * 3);
    let at = 0;
    for (const code of codes) {
      for (const b of code) bytes[at++] = b;
      bytes[at++] = 0x0a;
    }
    const texts = new TextDecoder('shift_jis').decode(bytes.subarray(0, at)).split('\n');
    const table = new Map();
    // ASCII is itself in Shift_JIS, as every decoder of it reads it.
    for (let b = 0; b < 0x80; ++b) table.set(String.fromCharCode(b), [b]);
    codes.forEach((code, i) => {
      const text = texts[i];
      if (text !== undefined && text.length === 1 && text !== '\ufffd' && !table.has(text)) {
        table.set(text, code);
      }
    });
    shiftJisTable = table;
    return table;
  }

  // The Shift_JIS bytes of `text`, or the first character that has none.
  // Names come here in NFC, as a name typed on a keyboard is: a Mac or an
  // iPad may hand over a file's name decomposed (テ and U+3099 for デ).
  function toShiftJis(text) {
    const bytes = [];
    for (const ch of text) {
      const unit = ch.charCodeAt(0);
      if (unit < 0x80) { bytes.push(unit); continue; }
      const code = shiftJisCodes().get(ch);
      if (code === undefined) return { missing: ch };
      bytes.push(...code);
    }
    return { bytes: new Uint8Array(bytes) };
  }
  const fromShiftJis = (bytes) => new TextDecoder('shift_jis').decode(bytes);
  const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
  const quoted = (text) => '「' + text + '」';

  // The largest file the page takes: far more than any mark sheet or roster
  // (1999 records), and far less than a page's memory.
  const kLargestFile = 64 * 1024 * 1024;
  // A size as Windows shows it (1 MB = 1024 × 1024 bytes).
  function sizeText(size) {
    const inUnits = (unit) => String(Number((size / unit).toFixed(1)));
    if (size >= 1024 * 1024 * 1024) return inUnits(1024 * 1024 * 1024) + ' GB';
    if (size >= 1024 * 1024) return inUnits(1024 * 1024) + ' MB';
    return size.toLocaleString('ja-JP') + ' バイト';
  }

  // The page's folder: name (Shift_JIS bytes), its text and the bytes.
  const folder = [];
  // What the tests read of a run: the console's bytes as the program wrote
  // them, the typed lines, the status, when the first prompt came (ms since
  // the page began to load) and the question the input line carries; and
  // the page's Shift_JIS of a name.
  const record = {
    output: [], error: [], typed: [], status: null, ended: false, waiting: false,
    firstPrompt: null, question: '',
    shiftJis: (text) => { const c = toShiftJis(text.normalize('NFC')); return c.bytes ? Array.from(c.bytes) : null; },
    shiftJisTable: () => Array.from(shiftJisCodes(), ([text, code]) => [text, code]),
  };
  window.kestravolnRecord = record;

  // The running program's way into its folder, while it runs.
  let putIntoProgram = null;
  // The files this run made, and the name that was not in the folder when
  // the teacher typed it (a second Enter hands it over all the same).
  let madeThisRun = [];
  let madeLabel = '結果ファイル：';
  let held = null;

  function findFile(nameBytes) {
    return folder.find((f) => sameBytes(f.name, nameBytes));
  }

  function putFile(nameBytes, bytes, made) {
    const found = findFile(nameBytes);
    if (found) {
      if (found.url) URL.revokeObjectURL(found.url);
      found.bytes = bytes;
      found.url = null;
      found.made = found.made || made;
    } else {
      folder.push({ name: nameBytes, text: fromShiftJis(nameBytes), bytes, made, url: null });
    }
    showFolder();
  }

  function urlOf(file) {
    if (!file.url) file.url = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
    return file.url;
  }

  function downloadLink(file) {
    const link = document.createElement('a');
    link.className = 'download';
    link.textContent = 'ダウンロード';
    link.download = file.text;
    link.href = urlOf(file);
    link.setAttribute('aria-label', file.text + ' をダウンロード');
    return link;
  }

  function tableButton(file) {
    const show = document.createElement('button');
    show.type = 'button';
    show.className = 'show';
    show.textContent = '表で見る';
    show.setAttribute('aria-label', file.text + ' を表で見る');
    show.addEventListener('click', () => showTable(file));
    return show;
  }

  function showFolder() {
    filesList.textContent = '';
    filesEmpty.hidden = folder.length > 0;
    for (const file of folder) {
      const item = document.createElement('li');
      const name = document.createElement('span');
      name.className = 'file-name';
      name.textContent = file.text;
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = sizeText(file.bytes.length);
      const actions = document.createElement('span');
      actions.className = 'actions';
      if (file.made) {
        actions.append(downloadLink(file), tableButton(file));
      } else {
        const type = document.createElement('button');
        type.type = 'button';
        type.className = 'type';
        type.textContent = '名前を入力';
        type.setAttribute('aria-label', file.text + ' を入力欄に入れる');
        type.addEventListener('click', () => { line.value = file.text; line.focus(); });
        actions.appendChild(type);
      }
      item.append(name, size, actions);
      filesList.appendChild(item);
    }
    showMade();
  }

  // The files this run made, each with its download: what the teacher takes
  // away.
  function showMade() {
    madeView.textContent = '';
    for (const nameBytes of madeThisRun) {
      const file = findFile(nameBytes);
      if (!file) continue;
      const row = document.createElement('div');
      const label = document.createElement('span');
      label.textContent = madeLabel;
      const name = document.createElement('span');
      name.className = 'file-name';
      name.textContent = file.text;
      row.append(label, name, downloadLink(file), tableButton(file));
      madeView.appendChild(row);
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
    heading.tabIndex = -1;
    heading.textContent = file.text;
    view.appendChild(heading);
    const table = document.createElement('table');
    const head = table.createTHead().insertRow();
    for (const label of ['番号', '点数']) {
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
    // The table comes into view (on a phone it lies below the console):
    // its heading at the top, unless its first rows are in view already.
    heading.focus({ preventScroll: true });
    const top = heading.getBoundingClientRect().top;
    if (top < 0 || top > window.innerHeight - 120) heading.scrollIntoView({ block: 'start' });
  }

  // The files the teacher gives the page, each on its own: one that cannot
  // come in is named with the reason, and the others come in all the same.
  async function addFiles(list) {
    const problems = [];
    for (const file of list) {
      const text = file.name.normalize('NFC');
      try {
        const name = toShiftJis(text);
        if (name.missing !== undefined) {
          problems.push(quoted(text) + 'は、名前の' + quoted(name.missing) +
                        'がシフトJISにない文字なので入れられません。名前を変えてから入れてください。');
          continue;
        }
        if (file.size > kLargestFile) {
          problems.push(quoted(text) + '（' + sizeText(file.size) + '）は大きすぎるので入れられません' +
                        '（1 つのファイルは ' + sizeText(kLargestFile) + ' まで）。' +
                        'マークシートデータか名簿のファイルか、確かめてください。');
          continue;
        }
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (putIntoProgram) putIntoProgram(name.bytes, bytes);
        putFile(name.bytes, bytes, false);
      } catch (e) {
        problems.push(quoted(text) + 'は読み込めなかったので入れられません' +
                      (e instanceof KestravolnNoRoom ? '（このページのメモリに入りきりません）。' : '。'));
      }
    }
    if (held !== null && typedFileFound(held)) {
      problems.push(quoted(held.name) + 'が入りました。Enter キーを押してください。');
      held = null;
    } else if (held !== null) {
      problems.push(held.message);
    }
    message.textContent = problems.join('');
  }
  // A drop anywhere on the page adds the files: a browser would otherwise
  // open a file dropped beside the zone in place of the page.
  const dragging = (on) => document.body.classList.toggle('dragging', on);
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    dragging(true);
  });
  document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) dragging(false); });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    dragging(false);
    if (e.dataTransfer) addFiles(Array.from(e.dataTransfer.files));
  });
  choose.addEventListener('click', () => pick.click());
  pick.addEventListener('change', () => {
    const chosen = Array.from(pick.files);
    pick.value = '';  // so that the same file can be chosen again
    addFiles(chosen);
  });

  // The console: the program's bytes, decoded from Shift_JIS for display.
  let shownTail = '';
  function show(text, className) {
    text = text.replace(/\r\n/g, '\n');
    if (className !== 'echo') shownTail = (shownTail + text).slice(-400);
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
  // The question the program asks: its last line that is not empty.
  function askedNow() {
    const lines = shownTail.split('\n').map((l) => l.trim()).filter((l) => l !== '');
    return lines.length ? lines[lines.length - 1] : '';
  }

  function setQuestion(text) {
    record.question = text;
    question.textContent = text;
  }

  // The name a typed line makes the program open, when the question is for
  // a file's name (its prompt ends in ">"): the line's Shift_JIS bytes, or
  // the question's default in [] for a name without a dot; null when the
  // program opens nothing for it (a data file's name without a dot stops the
  // run). The program takes the first 80 bytes of a line, blank padded, and
  // a leading "./" names the folder itself.
  function typedFileName(text, bytes) {
    const asked = record.question;
    if (!/>$/.test(asked)) return null;
    let name = bytes;
    if (!name.includes(0x2e)) {
      const byDefault = /\[([^\]]+)\]\s*>$/.exec(asked);
      if (!byDefault) return null;
      text = byDefault[1];
      name = toShiftJis(text).bytes;
    }
    name = name.slice(0, 80);
    let end = name.length;
    while (end > 0 && name[end - 1] === 0x20) --end;
    let start = 0;
    while (start + 1 < end && name[start] === 0x2e && name[start + 1] === 0x2f) start += 2;
    return { name: text.trim(), bytes: name.slice(start, end) };
  }
  function typedFileFound(wanted) { return findFile(wanted.bytes) !== undefined; }

  // Typed lines wait here for the program; a read takes what it can.
  let pending = new Uint8Array(0);
  let waiting = null;
  function deliver() {
    record.waiting = waiting !== null && pending.length === 0;
    if (record.waiting) {
      setQuestion(askedNow());
      if (record.firstPrompt === null) record.firstPrompt = performance.now();
      statusView.className = '';
      statusView.textContent = '入力を待っています：' + record.question;
    }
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
    if (record.ended) {
      message.textContent = 'プログラムは終わっています。もう一度使うときは「もう一度はじめから」を押してください。' +
        '入れたファイルは、そのまま使えます。';
      return;
    }
    const text = line.value.normalize('NFC');
    const converted = toShiftJis(text);
    if (converted.missing !== undefined) {
      message.textContent = quoted(converted.missing) +
        'はシフトJISにない文字なので、プログラムに渡せません。別の文字で入力してください。';
      return;
    }
    if (record.waiting) {
      const wanted = typedFileName(text, converted.bytes);
      if (wanted && !typedFileFound(wanted) && !(held && held.text === text)) {
        held = { ...wanted, text, message: quoted(wanted.name) + 'は、まだこのページに入っていません。' +
          '「1. ファイルを入れる」の枠に ' + wanted.name + ' をドロップするか、「ファイルを選ぶ」で選んでから、' +
          'もう一度 Enter キーを押してください（入れずにもう一度 Enter キーを押すと、この名前のままプログラムに渡します）。' };
        message.textContent = held.message;
        return;
      }
    }
    held = null;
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

  // What the end of a run means, in the teacher's words; the program's own
  // report of a stop is on its standard error.
  function explainEnd(status, errorText) {
    const made = madeThisRun.map((n) => findFile(n)).filter((f) => f).map((f) => quoted(f.text));
    const start = '「もう一度はじめから」を押すと、もう一度実行できます（入れたファイルはそのまま使えます）。';
    if (status === 0) {
      return ['done', '最後まで終わりました（終了コード 0）。' +
        (made.length ? '結果ファイル' + made.join('、') + 'を「ダウンロード」で保存してください。' : '')];
    }
    if (status === 3) {
      return ['doubtful', '終わりましたが、結果は完全ではありません（終了コード 3）。' +
        '黒い画面に出た注意の行（「Oh No>」などで始まる行。手引きの 7.1）を読み、' +
        'データファイルや名簿ファイルを直してから、もう一度実行してください。' +
        (made.length ? 'できた結果ファイル' + made.join('、') + 'は、このままでは使わないでください。' : '') + start];
    }
    if (status === 2) {
      const missing = /Runtime error: File '(.*)' does not exist/.exec(errorText);
      const unit = /\(unit = (\d+),/.exec(errorText);
      let why = 'エラーで止まりました（終了コード 2）。理由は、黒い画面の英語の 2 行目（「Runtime error:」のあと）です（手引きの 7.2）。';
      if (missing) {
        const which = unit && unit[1] === '3' ? '名簿ファイル' : unit && unit[1] === '1' ? 'データファイル' : 'ファイル';
        why = which + quoted(missing[1]) + 'がこのページに入っていないため、止まりました（終了コード 2）。' +
          '「1. ファイルを入れる」の枠にそのファイルを入れ、名前を一覧のとおりに拡張子まで入力してください。';
      } else if (/File already opened in another unit/.test(errorText)) {
        why = '名簿の質問に、いま作っている結果ファイルの名前が入力されたため、止まりました（終了コード 2）。' +
          '名簿ファイルの名前を確かめてください。';
      }
      return ['stopped', why + start];
    }
    if (status === 1) {
      return ['stopped', 'メモリが足りずに止まりました（終了コード 1）。ほかのタブやプログラムを閉じてください。' + start];
    }
    return ['stopped', 'プログラムが終わりました（終了コード ' + status + '）。' + start];
  }

  async function start() {
    consoleView.textContent = '';
    view.textContent = '';
    message.textContent = '';
    statusView.className = '';
    statusView.textContent = 'プログラムを起動しています。';
    setQuestion('');
    again.hidden = true;
    record.output = [];
    record.error = [];
    record.typed = [];
    record.status = null;
    record.ended = false;
    madeThisRun = [];
    madeLabel = '結果ファイル：';
    held = null;
    shownTail = '';
    showMade();
    pending = new Uint8Array(0);
    waiting = null;
    const decoders = { 1: new TextDecoder('shift_jis'), 2: new TextDecoder('shift_jis') };
    let errorText = '';
    let ending;
    try {
      const status = await runKestravoln(KestravolnModule, await compiled, {
        files: folder.map((f) => ({ name: f.name, bytes: f.bytes })),
        output: (stream, bytes) => {
          (stream === 2 ? record.error : record.output).push(...bytes);
          const text = decoders[stream].decode(bytes, { stream: true });
          if (stream === 2) errorText += text;
          show(text, stream === 2 ? 'error' : '');
        },
        input: (capacity) => new Promise((resolve) => { waiting = { capacity, resolve }; deliver(); }),
        fileClosed: (name, bytes) => {
          if (!madeThisRun.some((n) => sameBytes(n, name))) madeThisRun.push(name);
          putFile(name, bytes, true);
        },
        started: (put) => { putIntoProgram = put; },
      });
      record.status = status;
      ending = explainEnd(status, errorText);
    } catch (e) {
      if (e instanceof WebAssembly.CompileError && !record.output.length) {
        // A module that compiled is refused only by the page's policy (as
        // WebKit refuses it when it is made into an instance).
        refusedByPolicy();
        return;
      }
      record.status = 'fault';
      ending = ['stopped', e instanceof KestravolnNoRoom
        ? 'このページのメモリに入っているファイルが入りきらないため、プログラムを起動できませんでした。' +
          'ページを開き直して、使うファイルだけを入れてください。'
        : 'プログラムが途中で止まりました。プログラムの不具合です。画面の表示と、使ったデータファイルと名簿ファイルを保存して、' +
          '配布元にご連絡ください。「もう一度はじめから」を押すと、もう一度実行できます。（技術的な情報：' + e + '）'];
    }
    putIntoProgram = null;
    record.ended = true;
    record.waiting = false;
    setQuestion('プログラムは終わりました');
    statusView.className = ending[0];
    statusView.textContent = ending[1];
    // A result file of a run that did not end well is not the result.
    if (ending[0] !== 'done') {
      madeLabel = ending[0] === 'doubtful' ? '不完全な結果ファイル：' : '途中までの結果ファイル：';
      showMade();
    }
    again.hidden = false;
    // On a small screen the end's word and the result's download may lie
    // below the input line.
    (madeView.firstChild ? madeView : statusView).scrollIntoView({ block: 'nearest' });
  }
  again.addEventListener('click', () => { start(); line.focus(); });
  window.kestravolnStart = start;
  function refusedByPolicy() {
    cannotRun('このブラウザーの設定（学校や会社で管理されているパソコンの設定など）で、' +
              'ページの中のプログラム（WebAssembly）を動かすことが止められているため、このページは使えません。');
  }
  compiled.then(start, refusedByPolicy);
  // The keys go to the input line; the first screen stays where the steps
  // begin.
  line.focus({ preventScroll: true });
})();
