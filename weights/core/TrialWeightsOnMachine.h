// Which trial weights belong on the machine at each step of the procedure,
// by the Keep choices the solution counts on. A trial weight goes on in its
// trial weight step and stays for its trial run. A kept weight then stays
// for every later run; any other comes off after its run, before the next
// weight is fitted or, for the last plane, before the corrections are
// fitted. So when the trial solution is read the last trial weight is still
// on the machine, kept or not: with Keep cleared it must come off before the
// trim run, or the corrections meet a weight the solution did not count on.
// A solution from stored coefficients has no trial weights at all.
#pragma once

#include <string>
#include <vector>

#include "model/Project.h"

namespace orvella {

struct TrialWeightsAtStep {
  // Planes whose trial weight is on the machine now: during the step's run
  // (initial, trial and trim runs), or as the last run left it (a trial
  // weight step before its weight is fitted, a solution step).
  std::vector<int> on;
  // Of those, the planes whose trial weight comes off before the next run.
  std::vector<int> takeOff;
  // The plane whose trial weight is fitted in this step; 0 for none.
  int fit = 0;
  // The corrections are on the machine (the trim run and trim solution).
  bool corrections = false;
};

// The trial weights of step `step` (0 .. 2P+3); `stored`: the step belongs
// to the mode that balances from stored coefficients.
TrialWeightsAtStep TrialWeightsOfStep(const Project& m, int step, bool stored = false);

// The same in plain words for the operator, e.g. "On the machine now: trial
// weights 1 and 2. Take trial weight 2 off before fitting the corrections."
// Empty for a step outside the procedure.
std::string TrialWeightsOfStepText(const Project& m, int step, bool stored = false);

}  // namespace orvella
