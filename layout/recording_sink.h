// For tests: sinks that keep the records of output statements in memory,
// in the order they arrive, each with the name of the sink that took it and
// the statement that wrote it. Several sinks may share one log, so that a
// test sees how the records of two streams interleave.
#ifndef KESTRAVOLN_LAYOUT_RECORDING_SINK_H_
#define KESTRAVOLN_LAYOUT_RECORDING_SINK_H_

#include <string>
#include <string_view>
#include <vector>

#include "layout/statement.h"

namespace kestravoln {

struct RecordedLine {
  std::string sink;   // the name of the sink that took the record
  std::string bytes;  // the record, without an ending
  bool held = false;  // the statement's last record, left open
  Statement where;    // the statement that wrote it
};

class RecordingSink : public RecordSink {
 public:
  RecordingSink(std::string name, std::vector<RecordedLine>* log)
      : name_(std::move(name)), log_(log) {}
  void EndRecord(std::string_view record, ValueRuns, const Statement& where) override {
    log_->push_back({name_, std::string(record), false, where});
  }
  void EndStatement(std::string_view record, ValueRuns, bool hold,
                    const Statement& where) override {
    log_->push_back({name_, std::string(record), hold, where});
  }

 private:
  std::string name_;
  std::vector<RecordedLine>* log_;
};

// The log as text, one "sink: bytes" line per record, for a comparison that
// shows where two logs part.
inline std::string Describe(const std::vector<RecordedLine>& log) {
  std::string text;
  for (const RecordedLine& line : log) {
    text += line.sink + ": " + line.bytes + (line.held ? " (held)\n" : "\n");
  }
  return text;
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_RECORDING_SINK_H_
