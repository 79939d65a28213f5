// The identity of a program statement that can fail: its line and the name
// of the source file that holds it, as a runtime error report names them.
#ifndef KESTRAVOLN_BASE_STATEMENT_H_
#define KESTRAVOLN_BASE_STATEMENT_H_

#include <source_location>

namespace kestravoln {

// Each such statement passes its own std::source_location (the default
// argument is taken where the call stands), so every one has a number of
// its own.
struct Statement {
  Statement(std::source_location where = std::source_location::current())
      : line(static_cast<int>(where.line())), file(where.file_name()) {}
  int line;
  const char* file;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_STATEMENT_H_
