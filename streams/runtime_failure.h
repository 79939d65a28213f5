// The condition with which a failing stream operation ends the run. Callers
// never test for it: it travels up to the entry, which writes the runtime
// error report and ends the process.
#ifndef KESTRAVOLN_STREAMS_RUNTIME_FAILURE_H_
#define KESTRAVOLN_STREAMS_RUNTIME_FAILURE_H_

#include <version>

#include <initializer_list>
#include <string>
#include <string_view>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace kestravoln {

// The identity of a program statement that can fail: its line and the name
// of the source file that holds it. Each such statement passes its own
// std::source_location, so every one has a number of its own. A C++
// library without it (that of the web build) has its compiler's built-ins,
// which give the same place.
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

class RuntimeFailure {
 public:
  RuntimeFailure(int unit, std::string name, std::string message,
                 Statement statement)
      : unit_(unit),
        name_(std::move(name)),
        message_(std::move(message)),
        statement_(statement) {}

  int unit() const { return unit_; }
  // The stream's name as shown: empty when the stream is not yet connected.
  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }
  const Statement& statement() const { return statement_; }

 private:
  int unit_;
  std::string name_;
  std::string message_;
  Statement statement_;
};

// Replaces each "%s" or "%d" of `pattern` in turn by the next of `values`.
std::string FillIn(std::string_view pattern,
                   std::initializer_list<std::string_view> values);
inline std::string FillIn(std::string_view pattern, std::string_view value) {
  return FillIn(pattern, {value});
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_STREAMS_RUNTIME_FAILURE_H_
