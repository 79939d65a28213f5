// One run of the program: the dialogue from the banner to the final wait.
#ifndef KESTRAVOLN_RUN_RUN_SEQUENCE_H_
#define KESTRAVOLN_RUN_RUN_SEQUENCE_H_

#include <string>

#include <ctime>

#include "base/name_field.h"
#include "matching/mark_index.h"
#include "matching/tables.h"
#include "process/run_end.h"
#include "run/given_name.h"
#include "streams/streams.h"
#include "system/system.h"

namespace kestravoln {

// The position (from 1) of the first "." in the last part of the mark-data
// name (behind its last folder, LastPartStart), 0 when that part has none:
// the result file is made beside the data file, whatever dots the folders
// hold. A name without folders is cut at its first ".".
int DotPosition(std::string_view name, NameRules rules = NameRules());

// The result-file name: the first `dot` bytes of `name` and "MATCH.csv".
std::string DeriveResultName(std::string_view name, int dot);

// Runs the dialogue from the banner to the final wait and returns
// kExitNormal, or kExitIncomplete when the console named records that the
// result may not show as the files meant, or no roster number found a mark
// record. A stop the program decides raises RunStop, a failing stream
// operation RuntimeFailure (see process/run_end.h for how they end the run).
ExitStatus RunSequence(System& system);

// The tables and fields of one run: the two tables, the index of the marks
// by number, the field that takes the typed names and the typed line whole.
// Made with every byte zero, for static storage that no page of the
// program's file holds; a run starts with them empty (Clear), the slots as
// they are until the loading gives each its first state.
struct RunTables {
  void Clear() {
    marks.DropRecords();
    roster.DropRecords();
    mark_index.Clear();
    file_name = NameField();
    typed_line.size = 0;
  }
  MarkTable marks{kZeroFilled};
  RosterTable roster{kZeroFilled};
  MarkIndex mark_index;
  NameField file_name = ZeroFilledField();
  TypedLine typed_line;

 private:
  static constexpr NameField ZeroFilledField() {
    NameField field;
    field.bytes.fill('\0');
    return field;
  }
};

// The local time now, as `system` tells it; null when it cannot tell. The
// time stays valid until the next call.
const std::tm* LocalTimeOf(System& system);

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_RUN_SEQUENCE_H_
