// The field into which a typed line is taken: the run's file names, one
// after the other, and the record of an in-memory output statement.
#ifndef KESTRAVOLN_BASE_NAME_FIELD_H_
#define KESTRAVOLN_BASE_NAME_FIELD_H_

#include <array>
#include <string_view>

namespace kestravoln {

inline constexpr int kNameFieldLength = 80;

// A text field of exactly 80 bytes, blank padded on the right.
struct NameField {
  constexpr NameField() : bytes{} { bytes.fill(' '); }
  std::string_view view() const { return {bytes.data(), bytes.size()}; }
  // A field stands for the name it holds wherever a name is asked for.
  operator std::string_view() const { return view(); }
  std::array<char, kNameFieldLength> bytes;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_NAME_FIELD_H_
