#include "run/given_name.h"

#include "base/ascii.h"
#include "base/shift_jis.h"

namespace kestravoln {
namespace {

// One word as a POSIX shell reads it, its quotes and escapes taken off:
// '…' as it stands, "…" with `\` before $ ` " \ taken off, `\` before any
// other byte taken off. Nullopt when a quote is not closed, a `\` ends the
// text, or a second word follows a blank outside the quotes. A terminal
// separates names by blanks alone; a TAB stays a byte of the name.
std::optional<std::string> ShellWord(std::string_view text) {
  std::string word;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == text.size()) return std::nullopt;
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < text.size() &&
            std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
          ++i;
        }
        word.push_back(text[i]);
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 == text.size()) return std::nullopt;
      word.push_back(text[i + 1]);
      i += 2;
    } else if (c == ' ') {
      while (i < text.size() && text[i] == ' ') ++i;
      if (i < text.size()) return std::nullopt;
    } else {
      word.push_back(c);
      ++i;
    }
  }
  return word;
}

// Whether `text` is `word`, capitals or small letters alike (ASCII).
bool SameLetters(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != Upper(word[i])) return false;
  }
  return true;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  const int upper = Upper(c);
  return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// The path of a file:// address (file:///path, file://host/path,
// file:/path), its %-encoded bytes decoded; nullopt for anything else. On
// Windows "/C:/x" is the drive's path "C:\x", and a host other than
// localhost names a share, \\host\path.
std::optional<std::string> FileAddressPath(std::string_view address, NameRules rules) {
  constexpr std::string_view kScheme = "file:";
  if (address.size() <= kScheme.size()) return std::nullopt;
  if (!SameLetters(address.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  std::string_view rest = address.substr(kScheme.size());
  std::string_view host;
  if (rest.starts_with("//")) {
    const std::size_t slash = rest.find('/', 2);
    if (slash == std::string_view::npos) return std::nullopt;
    host = rest.substr(2, slash - 2);
    rest = rest.substr(slash);
  } else if (!rest.starts_with("/")) {
    return std::nullopt;
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path.push_back(rest[i]);
      continue;
    }
    const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!rules.windows) return path;
  const bool local = host.empty() || SameLetters(host, "localhost");
  if (local && path.size() >= 3 && path[2] == ':' && Upper(path[1]) >= 'A' &&
      Upper(path[1]) <= 'Z') {
    path.erase(0, 1);
  } else if (!local) {
    path = "//" + std::string(host) + path;
  }
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return rules.utf8 ? path : ShiftJisOfUtf8(path);
}

}  // namespace

NameRules RulesOfLastLineRead() { return NameRules{kWindowsNames, LastLineReadIsUtf8()}; }

std::size_t LastPartStart(std::string_view name, NameRules rules) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == '/' || (rules.windows && byte == '\\')) {
      start = i + 1;
    } else if (rules.windows && !rules.utf8 && IsShiftJisLead(byte)) {
      ++i;  // its second byte may be that of "\"
    }
  }
  return start;
}

bool HoldsFullWidthDot(std::string_view name, bool utf8) {
  if (utf8) {
    return name.find("\xef\xbc\x8e") != std::string_view::npos ||
           name.find("\xe3\x80\x82") != std::string_view::npos;
  }
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (!IsShiftJisLead(byte)) continue;
    if (byte == 0x81 && (name[i + 1] == '\x44' || name[i + 1] == '\x42')) return true;
    ++i;
  }
  return false;
}

std::optional<std::string> DroppedName(std::string_view typed, NameRules rules) {
  const std::size_t start = typed.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view text = TrimTrailingBlanks(typed.substr(start));
  std::optional<std::string> name;
  if (rules.windows) {
    name = std::string(text);
  } else {
    name = ShellWord(text);
    if (!name) return std::nullopt;
  }
  if (auto path = FileAddressPath(*name, rules)) name = std::move(path);
  // A name in none of the forms is no other name, blanks before it or not.
  if (*name == text) return std::nullopt;
  name->resize(TrimTrailingBlanks(*name).size());
  return name;
}

std::string GivenNameOfLastLine(const TypedLine& line, const NameField& field) {
  return GivenName(line.view(), field.view(), RulesOfLastLineRead(),
                   [](std::string_view name) { return NameExists(name); });
}

}  // namespace kestravoln
