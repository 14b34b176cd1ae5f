// The check made before a solution step computes anything: every run and
// trial weight the solution needs must have been recorded.
#pragma once

#include "model/Project.h"

namespace orvella {

// True when the runs of slots 0..P (and the trim run, slot P + 1, when
// TrimMode is set), with a reading on every response channel the solution
// uses (not excluded from it), and every plane's trial weights are present;
// otherwise
// shows the missing-data message, listing the missing operations by their
// captions (OpName), and returns false.
bool CheckSolutionData(Project& m);

}  // namespace orvella
