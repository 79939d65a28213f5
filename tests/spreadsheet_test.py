#!/usr/bin/env python3
"""The result file in a real spreadsheet.

Runs the program on the samples of examples/ (data.txt, then Enter for
meibo.txt), imports the result file data.MATCH.csv into LibreOffice Calc
(headless, a private profile) with the options that the guide's spreadsheet
section tells teachers to choose, and checks what the guide says about it:
which line lands in which cell, the scores as numbers (78.000 is the number 78
and shows as 78), K as text, the separator lines of "=" as text (and
"Err:510" when formulas are evaluated), the numbers not on the roster, an
average that leaves out K, and the workbook saved under another name. The
labels of the import dialog that the guide names are looked up in Calc's
Japanese messages, and the guide is checked to name them.

Data files saved by Calc as books (.xlsx, .ods, .xls) and as Unicode text
are given to the program, which names their kind at the first record.

What the guide says of data files written in full-width digits is checked
too: Calc's ASC function turns such a file, imported as the guide says, into
half-width digits, and the menu path, the dialogs' labels and the buttons
that the guide names are Calc's own (its menu bar and Japanese messages).

    python3 tests/spreadsheet_test.py PROGRAM

Exits 0 when every check holds, 1 otherwise; says so and exits 0 when
soffice is missing. Every Calc run is bounded by SOFFICE_TIMEOUT seconds.
"""

import gettext
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOFFICE_TIMEOUT = int(os.environ.get("SOFFICE_TIMEOUT", "300"))

# The import of the guide: separator comma (44), string delimiter '"' (34),
# character set "Japanese (Windows-932)" (60, code page 932), from line 1,
# default column types, language Japanese (1041), quoted fields not forced
# to text, special numbers not detected; token 13, "Evaluate formulas", off.
IMPORT = "CSV:44,34,60,1,,1041,false,false,false,false,false,-1,false"
# The same with "Evaluate formulas" on.
IMPORT_EVALUATING = IMPORT[: IMPORT.rfind(",")] + ",true"

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def cell_text(paragraph):
    """The text of a text:p, with its runs of blanks (text:s) restored."""
    text = paragraph.text or ""
    for child in paragraph:
        if child.tag == "{%s}s" % TEXT:
            text += " " * int(child.get("{%s}c" % TEXT, "1"))
        else:
            text += cell_text(child)
        text += child.tail or ""
    return text


class Cell:
    def __init__(self, element):
        self.type = element.get("{%s}value-type" % OFFICE)  # None when empty
        value = element.get("{%s}value" % OFFICE)
        self.value = float(value) if value is not None else None
        self.formula = element.get("{%s}formula" % TABLE)
        self.shown = "\n".join(cell_text(p) for p in element.iter("{%s}p" % TEXT))

    def __repr__(self):
        return "Cell(%r, %r, %r, %r)" % (self.type, self.value, self.formula, self.shown)


def read_sheet(content_xml):
    """The first sheet as a list of rows, each a list of Cells, with the
    repeated empty cells and rows at the end left out."""
    root = ET.fromstring(content_xml)
    table = next(root.iter("{%s}table" % TABLE))
    rows = []
    for row in table.iter("{%s}table-row" % TABLE):
        cells = []
        for element in row:
            if element.tag not in ("{%s}table-cell" % TABLE, "{%s}covered-table-cell" % TABLE):
                continue
            repeat = int(element.get("{%s}number-columns-repeated" % TABLE, "1"))
            cell = Cell(element)
            cells.extend([cell] * (repeat if cell.type or cell.shown else min(repeat, 64)))
        while cells and cells[-1].type is None and not cells[-1].shown:
            cells.pop()
        repeat = int(row.get("{%s}number-rows-repeated" % TABLE, "1"))
        rows.extend([cells] * (repeat if cells else min(repeat, 64)))
    while rows and not rows[-1]:
        rows.pop()
    return rows


def soffice(profile, args, workdir):
    """Runs soffice headless with the private profile; True when it ended
    in time with status 0."""
    command = ["soffice", "-env:UserInstallation=file://" + profile, "--headless",
               "--norestore", "--nolockcheck"] + args
    try:
        done = subprocess.run(command, cwd=workdir, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=SOFFICE_TIMEOUT)
    except subprocess.TimeoutExpired:
        print("soffice did not end within %d s: %s" % (SOFFICE_TIMEOUT, " ".join(args)))
        return False
    if done.returncode != 0:
        print(done.stdout.decode(errors="replace"))
    return done.returncode == 0


def import_csv(profile, workdir, csv_name, filter_options, out_dir):
    """Imports csv_name with filter_options and returns the first sheet."""
    out = os.path.join(workdir, out_dir)
    ok = soffice(profile, ["--infilter=" + filter_options, "--convert-to", "fods",
                           "--outdir", out, csv_name], workdir)
    path = os.path.join(out, os.path.splitext(csv_name)[0] + ".fods")
    check(ok and os.path.exists(path), "Calc imports %s with %s" % (csv_name, filter_options))
    if not os.path.exists(path):
        return None, None
    with open(path, encoding="utf-8") as f:
        fods = f.read()
    return fods, read_sheet(fods)


def expected_cells(line):
    """What the guide says a line of the result file becomes: a roster row
    or a line of the numbers not on the roster is a number in A and the
    score, a number, in B (or the text K); every other line is one text in
    column A; an empty line is an empty row."""
    row = re.fullmatch(r" *(-?\d+), *(-?\d+\.\d{3})", line)
    if row:
        return [("float", float(row.group(1))), ("float", float(row.group(2)))]
    absent = re.fullmatch(r" *(-?\d+),K", line)
    if absent:
        return [("float", float(absent.group(1))), ("string", "K")]
    assert "," not in line, line
    return [("string", line)] if line else []


def actual_cells(cells):
    return [(c.type, c.value if c.type == "float" else c.shown) for c in cells]


def guide_part(heading, end):
    """The guide from the line `heading` to the next line that begins with
    `end`."""
    with open(os.path.join(SOURCE_DIR, "docs", "guide.md"), encoding="utf-8") as f:
        guide = f.read()
    start = guide.index("\n" + heading) + 1
    return guide[start:guide.index("\n" + end, start)]


def guide_section():
    """The guide's section on opening the result file in a spreadsheet."""
    return guide_part("### 6.4 ", "### ")


def full_width_part():
    """The guide's part on data written in full-width digits."""
    return guide_part("#### 数字が全角のとき", "#")


def calc_messages(domains, what):
    """Calc's Japanese messages (package libreoffice-l10n-ja) of each domain
    ("sc", "svx", ...), by name; None, after saying that `what` is not
    checked, when they are missing."""
    messages = "/usr/lib/libreoffice/program/resource/ja/LC_MESSAGES/"
    if not os.path.exists(messages + "sc.mo"):
        print("spreadsheet-test: %s not checked: Calc's Japanese messages are missing "
              "(package libreoffice-l10n-ja)" % what)
        return None
    translations = {}
    for domain in domains:
        with open(messages + domain + ".mo", "rb") as f:
            translations[domain] = gettext.GNUTranslations(f)
    return translations


def check_dialog_labels(section):
    """The labels of Calc's text import dialog that the guide names, as
    LibreOffice's Japanese messages have them (package libreoffice-l10n-ja).
    "Evaluate formulas" has no Japanese text in them: the dialog shows it in
    English."""
    translations = calc_messages(["sc", "svx"], "the dialog's labels are")
    if translations is None:
        return
    sc, svx = translations["sc"], translations["svx"]

    def label(text):  # without the access key: "コンマ(_C)" shows as コンマ
        return re.sub(r"\(_.\)", "", text).rstrip(":")

    labels = {
        "the dialog's title": sc.pgettext("textimportcsv|TextImportCsvDialog", "Text Import"),
        "the character set": label(sc.pgettext("textimportcsv|textcharset", "Ch_aracter set:")),
        "code page 932": svx.pgettext("RID_SVXSTR_TEXTENCODING_TABLE", "Japanese (Windows-932)"),
        "the separator options": sc.pgettext("textimportcsv|separatoroptions",
                                             "Separator Options"),
        "separated by": label(sc.pgettext("textimportcsv|toseparatedby", "_Separated by")),
        "comma": label(sc.pgettext("textimportcsv|comma", "_Comma")),
        "other options": sc.pgettext("textimportcsv|label3", "Other Options"),
    }
    for what, text in labels.items():
        check(re.search(r"[^\x00-\x7f]", text) is not None,
              "Calc's Japanese messages translate %s (%s)" % (what, text))
        check("「%s」" % text in section, "the guide names %s as 「%s」" % (what, text))
    registry = "/usr/lib/libreoffice/share/registry/"
    menus = registry_text(registry + "res/registry_ja.xcd")
    filters = registry_text(registry + "res/fcfg_langpack_ja.xcd")
    labels = {
        "the file menu": registry_label(menus, ".uno:PickList"),
        "save as": registry_label(menus, ".uno:SaveAs"),
        "the workbook's file type": registry_label(filters, "calc8"),
    }
    for what, text in labels.items():
        check(text is not None and "「%s」" % text in section,
              "the guide names %s as 「%s」" % (what, text))
    evaluate = sc.pgettext("textimportcsv|evaluateformulas", "E_valuate formulas")
    check(evaluate == "E_valuate formulas",
          "Calc's Japanese messages leave \"Evaluate formulas\" in English (%s)" % evaluate)
    check("「Evaluate formulas」" in section, "the guide names 「Evaluate formulas」")
    # The dialog starts with "Evaluate formulas" off, until a user turns it on.
    main = registry_text(registry + "main.xcd")
    csv_import = main[main.index('oor:name="CSVImport"'):]
    csv_import = csv_import[: csv_import.index("</group>")]
    check(re.search(r'oor:name="EvaluateFormulas"[^>]*>\s*<value>false</value>', csv_import)
          is not None, "the import dialog starts with \"Evaluate formulas\" off")


def check_half_width_labels(part):
    """The menu path, dialogs and buttons of Calc that the guide's part on
    full-width digits names, as Calc's menu bar and Japanese messages have
    them."""
    translations = calc_messages(["sc", "sfx"],
                                 "the labels of the part on full-width digits are")
    if translations is None:
        return
    sc, sfx = translations["sc"], translations["sfx"]
    registry = "/usr/lib/libreoffice/share/registry/"
    menus = registry_text(registry + "res/registry_ja.xcd")
    filters = registry_text(registry + "res/fcfg_langpack_ja.xcd")

    # Format > Text > Half-width is on Calc's menu bar, and its labels.
    menubar = ET.parse("/usr/lib/libreoffice/share/config/soffice.cfg/modules/scalc/"
                       "menubar/menubar.xml").getroot()
    menu = "{http://openoffice.org/2001/menu}"
    path = [".uno:FormatMenu", ".uno:FormatTextMenu", ".uno:ChangeCaseToHalfWidth"]
    node = menubar
    for command in path:
        node = next((e for e in node.iter() if e.get(menu + "id") == command), None)
        if node is None:
            break
    check(node is not None, "Calc's menu bar holds %s" % " > ".join(path))
    names = [registry_label(menus, command) for command in path]
    check(None not in names and "「%s」→「%s」→「%s」" % tuple(names) in part,
          "the guide names Calc's menu path as 「%s」→「%s」→「%s」" % tuple(names))

    save = "「%s」→「%s」" % (registry_label(menus, ".uno:PickList"),
                            registry_label(menus, ".uno:Save"))
    check(save in part, "the guide names Calc's saving as %s" % save)
    csv_filter = registry_label(filters, "Text - txt - csv (StarCalc)")
    keep = sfx.pgettext("alienwarndialog|save", "_Use %FORMATNAME Format")
    keep = re.sub(r"\(_.\)", "", keep).replace("%FORMATNAME", csv_filter or "?")
    labels = {
        "the import dialog's title":
            sc.pgettext("textimportcsv|TextImportCsvDialog", "Text Import"),
        "the dialog that asks for the format":
            sfx.pgettext("alienwarndialog|AlienWarnDialog", "Confirm File Format"),
        "the button that keeps the CSV format": keep,
        "the paste special dialog": sc.pgettext("pastespecial|PasteSpecial", "Paste Special"),
        "its values-only button": sc.pgettext("pastespecial|paste_values_only|label",
                                              "Values Only"),
    }
    for what, text in labels.items():
        check(re.search(r"[^\x00-\x7f]", text) is not None,
              "Calc's Japanese messages translate %s (%s)" % (what, text))
        check("「%s」" % text in part, "the guide names %s as 「%s」" % (what, text))


def check_asc(profile, work):
    """Calc's ASC function on a data file in full-width digits, imported as
    the guide says: the half-width digits the program reads."""
    rows = ["２４１０１,８０", "２４１０２,７５．５"]
    with open(os.path.join(work, "zenkaku.csv"), "wb") as f:
        f.write("".join(row + "\r\n" for row in rows).encode("cp932"))
    fods, sheet = import_csv(profile, work, "zenkaku.csv", IMPORT, "zenkaku")
    if sheet is None:
        return
    check([[c.shown for c in cells] for cells in sheet] == [r.split(",") for r in rows],
          "Calc imports the full-width digits as they are: %r" % sheet)
    # D and E of each row: =ASC(A) and =ASC(B), as the guide tells.
    for number in range(len(rows), 0, -1):
        end = 0
        for _ in range(number):
            end = fods.index("</table:table-row>", end + 1)
        fods = fods[:end] + ('<table:table-cell/><table:table-cell table:formula='
                             '"of:=ASC([.A%d])"/><table:table-cell table:formula='
                             '"of:=ASC([.B%d])"/>' % (number, number)) + fods[end:]
    with open(os.path.join(work, "asc.fods"), "w", encoding="utf-8") as f:
        f.write(fods)
    ok = soffice(profile, ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,60",
                           "--outdir", os.path.join(work, "asc"), "asc.fods"], work)
    path = os.path.join(work, "asc", "asc.csv")
    check(ok and os.path.exists(path), "Calc computes =ASC() and saves the sheet as CSV")
    if os.path.exists(path):
        with open(path, "rb") as f:
            converted = [line.split(",")[3:] for line in f.read().decode("cp932").split()]
        check(converted == [["24101", "80"], ["24102", "75.5"]],
              "=ASC() gives half-width digits and point: %r" % converted)


# What the program says of a data file saved by Calc as a book or as
# Unicode text, on the line after the unreadable first record.
SAVE_AS_CSV = "「CSV (コンマ区切り) (*.csv)」で保存し直してください"
BOOKS = [
    ("xlsx", "xlsx", "        → 表計算ソフトのブック（Excel の .xlsx、Calc の .ods）のようです。"),
    ("ods", "ods", "        → 表計算ソフトのブック（Excel の .xlsx、Calc の .ods）のようです。"),
    ("xls", "xls", "        → Excel のブック（.xls）のようです。"),
    # Tab separated, character set 65535: Unicode (UTF-16), as Excel's
    # "Unicode text".
    ("txt", "txt:Text - txt - csv (StarCalc):9,34,65535",
     "        → Excel の「Unicode テキスト」（UTF-16）のようです。"),
]


def check_saved_books(profile, work, program):
    """A class's marks saved by Calc as .xlsx, .ods, .xls and Unicode text,
    given to the program as its data file: the load stops at line 1, and
    the next line names the kind of file and how to save it."""
    with open(os.path.join(work, "class.csv"), "wb") as f:
        f.write(b"24101,80\r\n24102,75\r\n")
    with open(os.path.join(work, "meibo.txt"), "wb") as f:
        f.write(b"24101\r\n24102\r\n")
    for extension, filter_name, kind in BOOKS:
        out = os.path.join(work, "book-" + extension)
        ok = soffice(profile, ["--infilter=" + IMPORT, "--convert-to", filter_name,
                               "--outdir", out, "class.csv"], work)
        path = os.path.join(out, "class." + extension)
        check(ok and os.path.exists(path), "Calc saves the class as %s" % filter_name)
        if not os.path.exists(path):
            continue
        name = "class." + extension
        shutil.copy(path, os.path.join(work, name))
        run = subprocess.run([program], cwd=work, input=(name + "\n\n\n").encode(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        console = run.stdout.decode("cp932", errors="replace")
        check(run.returncode == 3, "the run on %s ends with status 3: %d" % (name, run.returncode))
        want = ("\r\n Oh No>     1 行目のデータが読めません。そこから後は読み込んでいません！\r\n" +
                kind + SAVE_AS_CSV + "\r\n")
        check(want in console, "the run on %s names its kind: %r" % (name, console[-600:]))


def registry_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def registry_label(xcd, name):
    """The Japanese label or name of a node of LibreOffice's registry, without
    its access key and dots: "名前を付けて保存(~A)..." gives 名前を付けて保存."""
    start = xcd.find('oor:name="%s"' % name)
    if start < 0:
        return None
    value = re.search(r'<value xml:lang="ja">([^<]*)</value>', xcd[start:])
    return re.sub(r"\(~.\)|\.\.\.$", "", html.unescape(value.group(1))) if value else None


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: spreadsheet_test.py PROGRAM")
    program = os.path.abspath(sys.argv[1])
    if shutil.which("soffice") is None:
        print("spreadsheet-test: skipped: soffice is missing (make deps installs "
              "tools/packages/spreadsheet.txt)")
        return 0

    section = guide_section()
    check_dialog_labels(section)
    check_half_width_labels(full_width_part())

    work = tempfile.mkdtemp(prefix="kestravoln-spreadsheet-")
    try:
        profile = os.path.join(work, "profile")
        for name in ("data.txt", "meibo.txt"):
            shutil.copy(os.path.join(SOURCE_DIR, "examples", name), work)
        run = subprocess.run([program], cwd=work, input=b"data.txt\n\n\n",
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        check(run.returncode == 0, "the sample's run ends with status 0")
        with open(os.path.join(work, "data.MATCH.csv"), "rb") as f:
            result = f.read()
        lines = result.decode("cp932").split("\r\n")
        check(lines[-1] == "", "the result file ends with CR LF")
        lines = lines[:-1]

        # The import of the guide.
        fods, sheet = import_csv(profile, work, "data.MATCH.csv", IMPORT, "imported")
        if sheet is None:
            return 1
        check(len(sheet) == len(lines),
              "one row per line of the file: %d rows, %d lines" % (len(sheet), len(lines)))
        for number, line in enumerate(lines, 1):
            cells = sheet[number - 1] if number <= len(sheet) else []
            check(actual_cells(cells) == expected_cells(line),
                  "line %d %r should land as %r, lands as %r"
                  % (number, line, expected_cells(line), actual_cells(cells)))

        # What the guide says of the sample, cell by cell.
        separator = "=" * 40
        roster = range(13, 53)  # rows 13 to 52: the forty roster numbers
        check([r for r, cells in enumerate(sheet, 1)
               if cells and cells[0].shown == separator] == [4, 12],
              "the separator lines are rows 4 and 12")
        for r in (4, 12):
            check(actual_cells(sheet[r - 1]) == [("string", separator)] and
                  sheet[r - 1][0].formula is None, "row %d is the text of 40 \"=\"" % r)
        check(lines[0] == " KESTRAVOLN [ 151126 ]" and
              actual_cells(sheet[0]) == [("string", lines[0])], "A1 is the first title line")
        check(lines[1].startswith(" DATE  : ") and actual_cells(sheet[1]) == [("string", lines[1])],
              "A2 is the date line")
        check(actual_cells(sheet[2]) == [("string", " OUTPUT: data.MATCH.csv")],
              "A3 is the output name line")
        check(sheet[5][0].shown.startswith("  マーク番号が重複していました"),
              "A6 is the duplicate report's first line")
        first = sheet[12]
        check(first[0].type == "float" and first[0].value == 14801 and
              first[1].type == "float" and first[1].value == 78 and first[1].shown == "78",
              "row 13: 14801 in A, the number 78 in B, shown as 78 (the file's 78.000): %r"
              % first)
        check(all(sheet[r - 1][0].type == "float" and sheet[r - 1][0].value == 14800 + r - 12
                  for r in roster), "A13 to A52 are the roster numbers 14801 to 14840")
        absent = [r for r in roster if sheet[r - 1][1].type == "string"]
        check(absent == [44] and sheet[43][0].value == 14832 and sheet[43][1].shown == "K",
              "B44 (14832) is the text K, the only text among B13 to B52: %r" % absent)
        check(sheet[53][0].shown == "名簿になっかた番号", "A54 is the heading 名簿になっかた番号")
        check(actual_cells(sheet[54]) == [("float", 14912), ("float", 68)] and
              actual_cells(sheet[55]) == [("float", 14823), ("float", 76)],
              "rows 55 and 56: the numbers not on the roster and their scores, as numbers "
              "(the file's blank before the score is no hindrance)")
        check(all(len(cells) <= 2 for cells in sheet), "nothing lands beyond column B")

        # With "Evaluate formulas" on, a separator line is a formula that
        # Calc cannot read.
        _, evaluated = import_csv(profile, work, "data.MATCH.csv", IMPORT_EVALUATING, "evaluated")
        if evaluated is not None:
            for r in (4, 12):
                check(evaluated[r - 1][0].formula is not None and
                      evaluated[r - 1][0].shown == "Err:510",
                      "with formulas evaluated, A%d shows Err:510: %r" % (r, evaluated[r - 1]))

        # The teacher's next steps: an average of B13:B52 in a free cell,
        # which leaves out K, and the sheet saved as a workbook
        # (ODF spreadsheet, .ods) under another name.
        formulas = ('<table:table-row><table:table-cell/><table:table-cell/>'
                    '<table:table-cell table:formula="of:=AVERAGE([.B13:.B52])"/>'
                    '<table:table-cell table:formula="of:=COUNT([.B13:.B52])"/>'
                    '</table:table-row>')
        end = fods.index("</table:table>")
        with open(os.path.join(work, "seiseki.fods"), "w", encoding="utf-8") as f:
            f.write(fods[:end] + formulas + fods[end:])
        ok = soffice(profile, ["--convert-to", "ods", "--outdir", os.path.join(work, "saved"),
                               "seiseki.fods"], work)
        saved_path = os.path.join(work, "saved", "seiseki.ods")
        check(ok and os.path.exists(saved_path), "Calc saves the sheet as seiseki.ods")
        if os.path.exists(saved_path):
            with zipfile.ZipFile(saved_path) as ods:
                saved = read_sheet(ods.read("content.xml"))
            scores = [float(m.group(1)) for m in
                      (re.fullmatch(r"\d+,(\d+\.\d{3})", line) for line in lines[12:52]) if m]
            check(len(scores) == 39, "the sample has 39 scores and one K")
            totals = saved[len(lines)] if len(saved) > len(lines) else []
            average = totals[2].value if len(totals) > 2 else None
            count = totals[3].value if len(totals) > 3 else None
            check(average is not None and abs(average - sum(scores) / len(scores)) < 1e-9,
                  "=AVERAGE(B13:B52) is the average of the 39 scores: %r" % average)
            check(count == 39, "=COUNT(B13:B52) counts 39 numbers: %r" % count)
            check(len(totals) > 3 and totals[2].formula == "of:=AVERAGE([.B13:.B52])" and
                  totals[3].formula == "of:=COUNT([.B13:.B52])",
                  "the workbook keeps the two formulas: %r" % totals)
            check([actual_cells(cells) for cells in saved[: len(lines)]] ==
                  [actual_cells(cells) for cells in sheet],
                  "the workbook holds the imported cells unchanged")

        with open(os.path.join(work, "data.MATCH.csv"), "rb") as f:
            check(f.read() == result, "Calc leaves the result file's bytes as they were")

        check_asc(profile, work)
        check_saved_books(profile, work, program)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        print("spreadsheet-test: %d checks failed" % len(failures))
        return 1
    print("spreadsheet-test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
