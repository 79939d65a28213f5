// The identity of a program statement that can fail: its line and the name
// of the source file that holds it, as a runtime error report names them.
#ifndef KESTRAVOLN_BASE_STATEMENT_H_
#define KESTRAVOLN_BASE_STATEMENT_H_

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace kestravoln {

// Each such statement passes its own std::source_location (the default
// argument is taken where the call stands), so every one has a number of
// its own. A C++ library without it (that of the web build) has its
// compiler's built-ins, which give the same place.
struct Statement {
#if defined(__cpp_lib_source_location)
  Statement(std::source_location where = std::source_location::current())
      : line(static_cast<int>(where.line())), file(where.file_name()) {}
#else
  Statement(int where_line = __builtin_LINE(), const char* where_file = __builtin_FILE())
      : line(where_line), file(where_file) {}
#endif
  int line;
  const char* file;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_STATEMENT_H_
