// Whether a POSIX terminal shows UTF-8, by its locale: the decision behind
// System::ShowsUtf8 of the real system on POSIX systems.
#ifndef KESTRAVOLN_SYSTEM_TERMINAL_LOCALE_H_
#define KESTRAVOLN_SYSTEM_TERMINAL_LOCALE_H_

namespace kestravoln {

// Whether a terminal shows UTF-8 under the locale that terminal programs go
// by: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
// - None (all unset or empty), or the locale C or POSIX (also with an
//   "@modifier"): yes. Terminals without a locale of their own (a remote
//   session that passed none on, an empty environment, a container) show
//   UTF-8 in practice.
// - A locale with a character set (after the ".", up to a "@"): only for
//   UTF-8 or utf8, in any case. A value that is UTF-8 by itself counts too.
// - Any other locale without a character set (ja_JP, en_US): no; its
//   character set is not UTF-8 (EUC-JP, ISO-8859-1).
// Whether such a locale is installed does not matter. Null stands for unset.
bool TerminalLocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace kestravoln

#endif  // KESTRAVOLN_SYSTEM_TERMINAL_LOCALE_H_
