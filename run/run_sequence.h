// One run of the program: the dialogue from the banner to the final wait.
#ifndef KESTRAVOLN_RUN_RUN_SEQUENCE_H_
#define KESTRAVOLN_RUN_RUN_SEQUENCE_H_

#include <string>

#include "base/name_field.h"
#include "process/run_end.h"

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
ExitStatus RunSequence();

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_RUN_SEQUENCE_H_
