// One run of the program: the dialogue from the banner to the final wait.
#ifndef KESTRAVOLN_RUN_RUN_SEQUENCE_H_
#define KESTRAVOLN_RUN_RUN_SEQUENCE_H_

#include <string>

#include <ctime>

#include "base/name_field.h"
#include "matching/mark_index.h"
#include "matching/tables.h"
#include "process/run_end.h"
#include "system/system.h"

namespace kestravoln {

// The position (from 1) of the first "." in `field`, 0 when there is none.
int DotPosition(const NameField& field);

// The result-file name: the first `dot` bytes of `field` and "MATCH.csv".
// When the name fits the field it is also formed there, over bytes dot + 1
// to dot + 9; a longer one is built beside it.
std::string DeriveResultName(NameField& field, int dot);

// Runs the dialogue from the banner to the final wait and returns
// kExitNormal, or kExitIncomplete when a data file held a record that could
// not be read. A stop the program decides raises RunStop, a failing stream
// operation RuntimeFailure (see process/run_end.h for how they end the run).
ExitStatus RunSequence(System& system);

// The tables and fields of one run: the two tables, the index of the marks
// by number and the field that takes the typed names. Made with every byte
// zero, for static storage that no page of the program's file holds; a run
// starts with them empty (Clear), the slots as they are until the loading
// gives each its first state.
struct RunTables {
  void Clear() {
    marks.DropRecords();
    roster.DropRecords();
    mark_index.Clear();
    file_name = NameField();
  }
  MarkTable marks{kZeroFilled};
  RosterTable roster{kZeroFilled};
  MarkIndex mark_index;
  NameField file_name = ZeroFilledField();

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
