// Fuzz target: the whole run, from the banner to the last wait, on
// arbitrary console input, mark data, roster and console modes, on a fresh
// twin of the system in memory (the form of an input, the run and the
// properties every run must satisfy: fuzz/run_checks.h).
//
// Each input runs in the modes it names, and, when those are not the plain
// console, in the plain console too. When every typed byte is ASCII the
// modes change only how the console shows the program's own texts: both
// runs must end with the same status and leave the same files, and a
// terminal that shows UTF-8 must get well-formed UTF-8 in as many lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run_checks.h"

namespace {

using run_checks::Fail;
using run_checks::Outputs;

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned lead = byte(i);
    std::size_t length = 1;
    unsigned low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    if (byte(i + 1) < low || byte(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return false;
    }
    i += length;
  }
  return true;
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_checks::Input input;
  if (!run_checks::Split(std::string_view(reinterpret_cast<const char*>(data), size), &input)) {
    return -1;  // not run, and not kept
  }
  const Outputs in_modes = run_checks::RunOnTwin(input, input.modes);
  run_checks::Check(in_modes, input);
  const run_checks::Modes& m = input.modes;
  if (!m.utf8_terminal && !m.output_is_file && m.typed_code_page == 0) return 0;
  const Outputs plain = run_checks::RunOnTwin(input, run_checks::Modes());
  run_checks::Check(plain, input);
  if (!IsAscii(input.console)) return 0;
  if (in_modes.status != plain.status) Fail("the console's modes changed the exit status", in_modes);
  if (in_modes.files != plain.files) Fail("the console's modes changed the files", in_modes);
  if (in_modes.err != plain.err) Fail("the console's modes changed standard error", in_modes);
  const bool shows_utf8 = m.utf8_terminal && !m.output_is_file;
  if (!shows_utf8 && in_modes.out != plain.out) {
    Fail("the console's modes changed its bytes where no text is converted", in_modes);
  }
  if (shows_utf8) {
    if (!IsUtf8(in_modes.out)) Fail("a terminal that shows UTF-8 got ill-formed UTF-8", in_modes);
    if (run_checks::Lines(in_modes.out).size() != run_checks::Lines(plain.out).size()) {
      Fail("a terminal that shows UTF-8 got another number of lines", in_modes);
    }
  }
  return 0;
}
