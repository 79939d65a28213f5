#include "system/terminal_locale.h"

#include <algorithm>
#include <string_view>

namespace kestravoln {
namespace {

bool IsUtf8CharacterSet(std::string_view name) {
  const auto same_letters = [](std::string_view a, std::string_view lower) {
    return std::equal(a.begin(), a.end(), lower.begin(), lower.end(), [](char c, char l) {
      return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == l;
    });
  };
  return same_letters(name, "utf-8") || same_letters(name, "utf8");
}

}  // namespace

bool TerminalLocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* chosen = nullptr;
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && *value != '\0') {
      chosen = value;
      break;
    }
  }
  if (chosen == nullptr) return true;
  std::string_view locale(chosen);
  locale = locale.substr(0, locale.find('@'));
  const std::size_t dot = locale.find('.');
  if (dot != std::string_view::npos) return IsUtf8CharacterSet(locale.substr(dot + 1));
  // A value without a "." may be a character set by itself ("UTF-8").
  return locale == "C" || locale == "POSIX" || IsUtf8CharacterSet(locale);
}

}  // namespace kestravoln
