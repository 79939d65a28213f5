// kestravoln: matches a roster against mark-sheet data and writes the result
// file. Takes no arguments; anything on the command line is ignored.
#include "run/run.h"

int main() { return kestravoln::Run(); }
