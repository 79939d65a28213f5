// The web page's program against the native one: each case of the table
// runs both, with the same files and the same console input, and the
// console's bytes, standard error, the exit status and every file of the
// folder after the run must be the same. The date line of a result file
// must have its form in each (the web program writes the Windows program's),
// be the local time of the run in the time zone of Asia/Tokyo (nine hours
// east of UTC), set for both, and the two times differ by at most a few
// seconds. The web program runs through the page's glue
// (web/kestravoln_glue.js), its folder in memory.
//   node tests/web/differential.js BUILD_WEB/kestravoln.js BUILD/kestravoln
//
// Not here, since a page cannot have them: a roster that is a directory (the
// page's folder has none), files that cannot be read or written and a
// read-only file system (permissions and mounts), a disk that fills up, a
// closed or refusing standard input, output or error, memory refused at
// start (resource limits), the UTF-8 and EUC-JP terminals and their locales
// (the page is never a terminal), code pages and Ctrl+Z (Windows consoles),
// and the fault report (signals).
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

process.env.TZ = 'Asia/Tokyo';
// Each run of the web program is a module instance, which listens to the
// process's uncaught errors.
process.setMaxListeners(0);
const [moduleJs, nativeBinary] = process.argv.slice(2).map((p) => path.resolve(p));
if (!moduleJs || !nativeBinary) {
  console.error('usage: node differential.js BUILD_WEB/kestravoln.js BUILD/kestravoln');
  process.exit(2);
}
const root = path.resolve(__dirname, '..', '..');
const factory = require(moduleJs);
const wasm = fs.readFileSync(moduleJs.replace(/\.js$/, '.wasm'));
const { runKestravoln } = require(path.join(root, 'web', 'kestravoln_glue.js'));

// Shift_JIS bytes of a text, through iconv (code page 932).
const sjis = (text) => childProcess.execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'],
                                                   { input: text });
// A file name as an object's key: its bytes as latin1 text.
const sjisName = (text) => sjis(text).toString('latin1');
const examples = {
  'data.txt': fs.readFileSync(path.join(root, 'examples', 'data.txt')),
  'meibo.txt': fs.readFileSync(path.join(root, 'examples', 'meibo.txt')),
};
const numbers = (count, first, score) => Array.from({ length: count }, (_, i) =>
  String(first + i) + (score === undefined ? '' : ',' + score) + '\r\n').join('');
const kData = '14806, 6.30\r\n14807,204\r\n14808,11.9\r\n14809,3.05';
const kRoster = '14806\r\n14809\r\n14810\r\n';
const small = { 'data.txt': kData, 'meibo.txt': kRoster };
const eighty = 'a'.repeat(76) + '.txt';
const elevenOfOne = Array.from({ length: 11 }, (_, k) => '3,' + (k + 1) + '\n').join('');

// Each case: its files (name: text or bytes) and the console input.
const cases = [
  ['the sample', examples, 'data.txt\r\n\r\n\r\n'],
  ['the sample, lines ended by LF', examples, 'data.txt\n\n\n'],
  ['the sample, the roster named', examples, 'data.txt\nmeibo.txt\n\n'],
  ['the sample run twice over its result', { ...examples, 'data.MATCH.csv': 'x'.repeat(5000) },
   'data.txt\n\n\n'],
  ['a name without a dot', small, 'nodot\n\n'],
  ['the result name cut at the first dot', { 'data.v1.txt': kData, 'meibo.txt': kRoster },
   'data.v1.txt\n\n\n'],
  ['a dot at the end of a long name', { [eighty]: kData, 'meibo.txt': kRoster }, eighty + '\n\n\n'],
  ['a lone CR ends a line', { 'data.txt': '1,1\n', 'list.txt': '1\n2\n' }, 'data.txt\rlist.txt\n\n'],
  ['a line of 100 bytes', { [eighty]: '1,1\n', 'list.txt': '1\n2\n' },
   eighty + 'z'.repeat(20) + '\nlist.txt\n\n'],
  ['a roster name without a dot', small, 'data.txt\nroster\n\n'],
  ['a roster name of 86 bytes', small, 'data.txt\n' + 'r'.repeat(82) + '.txt\n\n'],
  ['names through the folder itself', small, './data.txt\n././meibo.txt\n\n'],
  ['a name in a folder', small, 'sub/data.txt\n'],
  ['names in quotes, as a terminal puts dropped files', small, "'data.txt' \n'meibo.txt' \n\n"],
  ['a name in double quotes', small, '"data.txt"\n\n\n'],
  ['a name in quotes whose file is missing', small, "'gone.txt' \n"],
  ['a name holding a NUL', { 'marks': kData, 'meibo.txt': kRoster }, 'marks\0.txt\n\n\n'],
  ['a full-width dot for the dot', small, Buffer.concat([sjis('data．txt\nx\n')])],
  ['a missing data file', small, 'nothere.txt\n'],
  ['a leading blank', small, ' data.txt\n'],
  ['a trailing TAB', small, 'data.txt\t\n'],
  ['end of input at the first prompt', small, ''],
  ['end of input after the missing-dot text', small, 'nodot\n'],
  ['end of input at the roster prompt', small, 'data.txt\n'],
  ['end of input at the final wait', small, 'data.txt\n\n'],
  ['the final wait on a line without LF', small, 'data.txt\n\nabc'],
  ['input ending inside the first line', small, 'data.txt'],
  ['a missing roster', small, 'data.txt\nnone.txt\n\n'],
  ['the roster is the result file', small, 'data.txt\ndata.MATCH.csv\n\n'],
  ['empty files', { 'd.txt': '', 'meibo.txt': '' }, 'd.txt\n\n\n'],
  ['1999 records each', { 'd.txt': numbers(1999, 1, '1.5'), 'meibo.txt': numbers(1999, 1) },
   'd.txt\n\n\n'],
  ['2000 mark records', { 'd.txt': numbers(2000, 1, '1.5'), 'meibo.txt': '' }, 'd.txt\n\n\n'],
  ['2500 roster numbers', { 'd.txt': '1,1\n', 'meibo.txt': numbers(2500, 1) }, 'd.txt\n\n\n'],
  ['a blank score cell', { 'd.txt': '24116,57\r\n24117,\r\n24118,68\r\n24119,62\r\n',
                           'meibo.txt': '24116\r\n24117\r\n24118\r\n24119\r\n' }, 'd.txt\n\n\n'],
  ['an empty row and an unreadable line', { 'd.txt': '24116\r\n57\r\n,80\r\n24118,x\r\n',
                                            'meibo.txt': '24116\r\n,\r\n24117\r\n' },
   'd.txt\n\n\n'],
  ['blank scores everywhere', {
    'd.txt': sjis('24105,,遠藤　陽菜\r\n24106/\r\n24107,,\r\n24107,88\r\n24199,,\r\n' +
                  '24108,\r\n24109,70\r\n'),
    'meibo.txt': numbers(5, 24105) }, 'd.txt\n\n\n'],
  ['eleven records of one number', { 'd.txt': elevenOfOne, 'meibo.txt': '3\n' }, 'd.txt\n\n\n'],
  ['scores at the edges of the fields', {
    'd.txt': '1,0.0005\n2,99.9995\n3,-0.5\n4,1e39\n5,1.5e-45\n6,123456789\n7,-2147483648\n' +
             '8,2147483648\n9,65.125\n10,65.375\n11,nan\n12,3*7\n13,.5e1\n',
    'meibo.txt': numbers(14, 1) }, 'd.txt\n\n\n'],
  ['numbers wider than their fields', {
    'd.txt': '2024001,98\r\n2024002,77.5\r\n2024001,88\r\n2024099,77\r\n' +
             '-2147483648,1\r\n-2147483648,2\r\n2147483647,3\r\n00101,4\r\n',
    'meibo.txt': '2024001\r\n2024002\r\n2024003\r\n-2147483648\r\n-10000\r\n101\r\n' },
   'd.txt\n\n\n'],
  ['Japanese names', { [sjisName('２年１組データ.txt')]: sjis('14801,78\r\n'),
                       [sjisName('名簿.txt')]: '14801\r\n' },
   Buffer.concat([sjis('２年１組データ.txt\r\n名簿.txt\r\n\r\n')])],
  ['a missing Japanese name', small, Buffer.concat([sjis('データ.txt\n')])],
  ['files with CR line ends', { 'd.txt': '24116,57\r24117,\r24118,68\r,\r24119,x\r',
                                'meibo.txt': '24116\r24117\r24118\r' }, 'd.txt\n\n\n'],
  ['a last line cut off by the end', { 'd.txt': '24116,57\r\n24117,80,x',
                                       'meibo.txt': '24116\r\n24117 Inoue' }, 'd.txt\n\n\n'],
  ['a book saved as .xlsx', { 'd.xlsx': 'PK\x03\x04\x14\x00\x06\x00', 'meibo.txt': kRoster },
   'd.xlsx\n\n\n'],
  ['a header row and UTF-16', { 'd.txt': sjis('番号,点数\r\n14806,1\r\n'),
                                'm.txt': '\xff\xfe1\x004\x00' }, 'd.txt\nm.txt\n\n'],
  ['no roster number matched', { 'd.txt': kData, 'meibo.txt': '1,14806\r\n2,14807\r\n' },
   'd.txt\n\n\n'],
];

function asBytes(value) {
  return Buffer.isBuffer(value) ? value : Buffer.from(value, 'latin1');
}

function runNative(files, input) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravoln-diff-'));
  for (const [name, bytes] of files) {
    fs.writeFileSync(Buffer.concat([Buffer.from(folder + '/'), name]), bytes);
  }
  const run = childProcess.spawnSync(nativeBinary, [], {
    cwd: folder, input, env: { PATH: process.env.PATH, TZ: process.env.TZ },
    maxBuffer: 1 << 28,
  });
  const after = new Map();
  for (const name of fs.readdirSync(folder, { encoding: 'buffer' })) {
    after.set(name.toString('latin1'),
              fs.readFileSync(Buffer.concat([Buffer.from(folder + '/'), name])));
  }
  fs.rmSync(folder, { recursive: true });
  return { out: run.stdout, err: run.stderr, status: run.status, files: after };
}

async function runWeb(files, input) {
  const out = [], err = [];
  const after = new Map(files.map(([name, bytes]) => [name.toString('latin1'), bytes]));
  let rest = input;
  const status = await runKestravoln(factory, wasm, {
    files: files.map(([name, bytes]) => ({ name, bytes })),
    output: (stream, bytes) => (stream === 2 ? err : out).push(Buffer.from(bytes)),
    input: async (capacity) => {
      const bytes = rest.subarray(0, capacity);
      rest = rest.subarray(bytes.length);
      return bytes;
    },
    fileClosed: (name, bytes) => after.set(Buffer.from(name).toString('latin1'), Buffer.from(bytes)),
  });
  return { out: Buffer.concat(out), err: Buffer.concat(err), status, files: after };
}

// The date line of a result file: its form checked, its time returned and
// the line put in as <DATE>. The native program on Linux writes the form of
// its C library's "%c" (30 bytes with the blanks); the web program writes
// the Windows program's, month, day and year of two digits and the time (17
// bytes and 13 blanks).
const nativeDateLine = /\r\n DATE  : ([A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4}) {6}\r\n/;
const webDateLine = /\r\n DATE  : ([01]\d)\/([0-3]\d)\/(\d\d) ([0-2]\d:[0-5]\d:[0-6]\d) {13}\r\n/;
function withoutDate(bytes, form) {
  const text = bytes.toString('latin1');
  const found = form.exec(text);
  if (!found) return { text, time: null };
  const time = form === webDateLine
    ? Date.parse('20' + found[3] + '-' + found[1] + '-' + found[2] + 'T' + found[4] + '+09:00')
    : Date.parse(found[1]);
  return { text: text.replace(form, '\r\n<DATE>\r\n'), time };
}

function show(bytes) {
  const text = bytes.toString('latin1');
  return JSON.stringify(text.length > 300 ? text.slice(0, 300) + '...' : text);
}

async function main() {
  let failed = 0;
  for (const [what, given, typed] of cases) {
    const files = Object.entries(given).map(([name, bytes]) =>
      [Buffer.from(name, 'latin1'), asBytes(bytes)]);
    const input = asBytes(typed);
    const started = Date.now();
    const native = runNative(files, input);
    const web = await runWeb(files, input);
    const ended = Date.now();
    const problems = [];
    if (!native.out.equals(web.out)) problems.push('console: native ' + show(native.out) + '\n   web ' + show(web.out));
    if (!native.err.equals(web.err)) problems.push('standard error: native ' + show(native.err) + ', web ' + show(web.err));
    if (native.status !== web.status) problems.push('status: native ' + native.status + ', web ' + web.status);
    const names = [...new Set([...native.files.keys(), ...web.files.keys()])].sort();
    for (const name of names) {
      const a = native.files.get(name), b = web.files.get(name);
      if (!a || !b) { problems.push('file ' + JSON.stringify(name) + ' only in ' + (a ? 'native' : 'web')); continue; }
      const x = withoutDate(a, nativeDateLine), y = withoutDate(b, webDateLine);
      if (x.text !== y.text) problems.push('file ' + JSON.stringify(name) + ': native ' + show(a) + '\n   web ' + show(b));
      // A date of whole seconds, read as the local time of Asia/Tokyo, lies
      // within the runs; a second before their start too, as the C
      // library's time() reads a coarse clock that may stand some
      // milliseconds behind node's.
      const earliest = Math.floor(started / 1000) * 1000 - 1000;
      for (const [who, time] of [['native', x.time], ['web', y.time]]) {
        if (time !== null && (time < earliest || time > ended)) {
          problems.push('file ' + JSON.stringify(name) + ': the ' + who + ' date ' +
                        new Date(time).toString() + ' is not the local time of the run, ' +
                        new Date(started).toString());
        }
      }
      if ((x.time === null) !== (y.time === null) || Math.abs(x.time - y.time) > 5000) {
        problems.push('file ' + JSON.stringify(name) + ': dates ' + x.time + ' and ' + y.time);
      }
    }
    console.log((problems.length ? 'FAIL ' : 'ok   ') + what);
    for (const p of problems) console.log('  ' + p);
    if (problems.length) ++failed;
  }
  // A month and a day of one digit, which only the web program's date can
  // be given: the header must read as the Windows program writes it, each
  // with its leading zero.
  const realNow = Date.now;
  Date.now = () => Date.parse('2026-01-05T09:07:03+09:00');
  let header;
  try {
    header = (await runWeb([[Buffer.from('d.txt'), Buffer.from('1,1\n')]],
                           Buffer.from('d.txt\n\n\n'))).files.get('d.MATCH.csv');
  } finally {
    Date.now = realNow;
  }
  const day = header ? header.toString('latin1').split('\r\n')[1] : '(no result file)';
  const expectedDay = ' DATE  : 01/05/26 09:07:03             ';
  console.log((day === expectedDay ? 'ok   ' : 'FAIL ') + 'a month and a day of one digit in the date');
  if (day !== expectedDay) {
    console.log('  ' + JSON.stringify(day) + ', expected ' + JSON.stringify(expectedDay));
    ++failed;
  }
  console.log(failed ? failed + ' of ' + cases.length + ' cases differ' :
                       'differential: all ' + cases.length + ' cases the same, and the date of one-digit month and day');
  process.exit(failed ? 1 : 0);
}
main().catch((e) => { console.error(e); process.exit(1); });
