// The report filler: a pattern of the texts with its slots filled in.
#ifndef KESTRAVOLN_BASE_FILL_IN_H_
#define KESTRAVOLN_BASE_FILL_IN_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace kestravoln {

// Replaces each "%s" or "%d" of `pattern` in turn by the next of `values`.
std::string FillIn(std::string_view pattern,
                   std::initializer_list<std::string_view> values);
inline std::string FillIn(std::string_view pattern, std::string_view value) {
  return FillIn(pattern, {value});
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_FILL_IN_H_
