#include "base/fill_in.h"

namespace kestravoln {

std::string FillIn(std::string_view pattern,
                   std::initializer_list<std::string_view> values) {
  std::string text;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool slot = pattern[i] == '%' && i + 1 < pattern.size() &&
                      (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
    if (slot && value != values.end()) {
      text.append(*value++);
      ++i;
    } else {
      text.push_back(pattern[i]);
    }
  }
  return text;
}

}  // namespace kestravoln
