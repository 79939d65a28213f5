// A file name as the teacher gives it at a prompt: typed, or put on the line
// by the terminal when a file is dragged into its window, in the form of the
// terminal's shell. A name that designates a file as typed is taken as
// typed; otherwise a name in one of the forms below stands for the file
// whose path it holds, when that file exists.
//
// What the terminals put on the line for a dropped file:
// - The Windows console (conhost) and Windows Terminal: the whole path, in
//   `"` when it holds a blank, else as it is:
//   "C:\Users\sensei\Desktop\3年2組 データ.csv" (microsoft/terminal,
//   Clipboard::PasteDrop in src/interactivity/win32/Clipboard.cpp, "If the
//   path contains spaces, we'll wrap it in quotes"; Windows Terminal took
//   that code over, pull request 4323, and keeps it for Windows paths, pull
//   request 20262). No name on Windows can hold `"`, so a pair of `"` around
//   the whole line is always taken off.
// - GNOME Terminal and the other terminals on VTE (also MATE Terminal): the
//   path always in `'`, a `'` in it written `'\''`, and a blank behind it:
//   '/home/sensei/3年1組 期末テスト.csv'  (GNOME/gnome-terminal,
//   terminal_util_transform_uris_to_quoted_fuse_paths and
//   terminal_util_concat_uris in src/terminal-util.cc, quoting with GLib's
//   g_shell_quote, "We always use single quotes"). A file that has no local
//   path stays its URI.
// - Konsole: the path as it is, or in `'` as above when it holds a blank or
//   a byte a shell reads (\ ' " $ ` < > | ; & ( ) { } * ? # ! ~ [ ]), and a
//   blank behind it (KDE/konsole, extractDroppedText in TerminalDisplay.cpp,
//   KShell::quoteArg of KDE/kcoreaddons, kshell_unix.cpp); a file it cannot
//   reach locally as its URL.
// - xterm takes no drop (it knows no drag-and-drop protocol; freedesktop.org
//   XDND, "Dropping on windows that do not support XDND", names xterm): what
//   a file manager pastes there instead is its text, a path or a file://
//   address.
// - WezTerm: by default the path with each blank escaped by `\`
//   (/home/sensei/3年1組\ 期末テスト.csv); set to "Posix", in `"` with `\`
//   before `$`, `` ` ``, `"` and `\`; on Windows in `"` when it holds a blank
//   (wezterm.org, quote_dropped_files).
// - A file:// address, with the bytes of the path %-encoded
//   (file:///home/sensei/3%E5%B9%B4.csv; file:///C:/Users/... on Windows):
//   the URI of a file that a terminal gives as it is, or one copied from a
//   browser's address bar.
// A blank behind the name is never part of it (trailing blanks are taken
// off every name).
#ifndef KESTRAVOLN_RUN_GIVEN_NAME_H_
#define KESTRAVOLN_RUN_GIVEN_NAME_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "streams/streams.h"

namespace kestravoln {

#ifdef _WIN32
inline constexpr bool kWindowsNames = true;
#else
inline constexpr bool kWindowsNames = false;
#endif

// How the bytes of a typed name are read.
struct NameRules {
  // Windows: "\" separates folders as "/" does, no name holds `"`, and the
  // terminals put no `'` or `\` escapes on the line.
  bool windows = kWindowsNames;
  // The typed bytes are UTF-8 (LastLineReadIsUtf8), else Shift_JIS. On
  // Windows a "\" may then be the second byte of a character.
  bool utf8 = false;
};

// The rules of this system for the last line read.
NameRules RulesOfLastLineRead();

// Where the last part of `name` begins: behind its last "/", on Windows its
// last "\" or "/"; 0 when it has no folder.
std::size_t LastPartStart(std::string_view name, NameRules rules);

// Whether `name` holds a full-width point "．" or an ideographic full stop
// "。", as the Japanese input method types them for ".": in UTF-8 or in
// Shift_JIS (read character by character).
bool HoldsFullWidthDot(std::string_view name, bool utf8);

// The name a dragged file's form stands for (see above): a name in `'` or
// `"` (with the `\` escapes of a shell) or with `\`-escaped blanks
// (elsewhere than on Windows), or a file:// address, blanks before it
// passed over and trailing blanks removed; nullopt when `typed` is in none
// of these forms, or holds more than one name. The %-encoded bytes of an
// address are UTF-8; on Windows they are given in Shift_JIS unless the
// typed names are UTF-8.
std::optional<std::string> DroppedName(std::string_view typed, NameRules rules);

// The name that a prompt's answer gives: `line` is the typed line whole,
// `field` what the name field took of it (its first 80 bytes). The line as
// typed when `exists` says a file or folder has that name; else the name
// its dragged form stands for when that exists; else the field as typed, as
// ever (of a longer line, its first 80 bytes): the file then opened, or the
// name the report shows. On Windows, a pair of `"` around the line is taken
// off first (no name holds `"`), and the name inside stands for the line.
// Trailing blanks are never part of a name. `exists` is asked only where
// its answer can change the name.
template <typename Exists>
std::string GivenName(std::string_view line, std::string_view field, NameRules rules,
                      const Exists& exists) {
  const std::string_view typed = TrimTrailingBlanks(line);
  if (rules.windows) {
    const std::size_t start = typed.find_first_not_of(' ');
    if (start != std::string_view::npos && typed.size() - start >= 2 && typed[start] == '"' &&
        typed.back() == '"') {
      const std::string_view inner =
          TrimTrailingBlanks(typed.substr(start + 1, typed.size() - start - 2));
      if (exists(inner)) return std::string(inner);
      if (auto dropped = DroppedName(inner, rules); dropped && exists(*dropped)) return *dropped;
      return std::string(inner);
    }
  }
  std::optional<std::string> dropped = DroppedName(typed, rules);
  const std::string_view taken = TrimTrailingBlanks(field);
  // A line that the field took whole and that is in no dragged form gives
  // that name whether a file has it or not: no file is asked.
  if (!dropped && typed == taken) return std::string(typed);
  if (exists(typed)) return std::string(typed);
  if (dropped && exists(*dropped)) return *std::move(dropped);
  return std::string(taken);
}

// GivenName of the last line read, the files of the system asked.
std::string GivenNameOfLastLine(const TypedLine& line, const NameField& field);

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_GIVEN_NAME_H_
