/*
 * Tests the step guide that tells the operator which trial weights are on the machine, which to
 * take off, and which to fit. On 2P+3 steps, even steps are runs: step 0 is the initial run and
 * step 2p is trial run p. Odd steps are stopped: step 2p−1 fits trial weight p and step 2P+1
 * computes the solution. TrialWeightsOfStep returns that plan as plane numbers, and
 * TrialWeightsOfStepText words it for the operator, including the case of stored coefficients.
 */
#include "weights/core/TrialWeightsOnMachine.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::Cplx;
using testing::LinearMachine;
using testing::Polar;
using testing::TestProject;

// The operator follows the steps' instructions on a linear machine with as
// many sensors as planes, for 1, 2 and 3 planes and every Keep choice: at
// each step the trial weights said to be on are the ones on, and the trim
// run, made after taking off what the solution step says and fitting the
// corrections, is left with (almost) no vibration.
TEST(TrialWeightsOnMachine, FollowingTheStepsLeavesTheTrimRunBalanced) {
  for (int planes = 1; planes <= 3; ++planes) {
    // Bit p−1 of keeps is plane p's Keep flag. So 3 planes try all 8 combinations, and 1 to 3
    // planes make 14 projects in all.
    for (int keeps = 0; keeps < (1 << planes); ++keeps) {
      const std::string which =
          std::to_string(planes) + " plane(s), keep mask " + std::to_string(keeps);
      TestProject t(planes, planes);
      LinearMachine machine;
      for (int j = 0; j < planes; ++j) {
        machine.v0.push_back(Polar(2.0 + j, 30.0 + 100.0 * j));
        machine.alpha.emplace_back();
        for (int p = 0; p < planes; ++p)
          machine.alpha.back().push_back(Polar(p == j ? 0.05 : 0.012, 70.0 * j + 110.0 * p));
        machine.trial.push_back(Polar(20, 40.0 * j));
      }
      for (int p = 1; p <= planes; ++p) t.Keep(p, (keeps >> (p - 1)) & 1);

      // installed holds the weight currently on each plane, indexed by plane − 1. A zero complex
      // value means no weight is on.
      std::vector<Cplx> installed(static_cast<std::size_t>(planes));
      const auto onMachine = [&] {
        std::vector<int> on;
        for (int p = 1; p <= planes; ++p)
          if (installed[static_cast<std::size_t>(p - 1)] != Cplx{}) on.push_back(p);
        return on;
      };
      // Writes each sensor j's simulated reading into the given run slot, on channel j + 2.
      const auto record = [&](int slot, const std::vector<Cplx>& weights) {
        for (int j = 0; j < planes; ++j) t.SetReading(slot, j + 2, machine.Reading(j, weights));
      };
      BalanceSolution s;
      // For 2 planes this walks steps 0 to 6. The plan's own report of what is on is checked
      // first, before this step's removals and fits are applied.
      for (int step = 0; step <= 2 * planes + 2; ++step) {
        const TrialWeightsAtStep at = TrialWeightsOfStep(t.m, step);
        ASSERT_EQ(at.on, onMachine()) << which << ", step " << step;
        EXPECT_EQ(at.corrections, step == 2 * planes + 2) << which << ", step " << step;
        // Weights change in the steps where the machine is stopped: a
        // trial weight step and the solution step.
        const bool stopped = step % 2 == 1;
        // Removals come before the fit, so a weight fitted in this step is never taken off again
        // within the same step.
        if (stopped)
          for (int p : at.takeOff) installed[static_cast<std::size_t>(p - 1)] = {};
        if (at.fit != 0) {
          ASSERT_TRUE(stopped);
          const Cplx w = machine.trial[static_cast<std::size_t>(at.fit - 1)];
          installed[static_cast<std::size_t>(at.fit - 1)] = w;
          // The fitted weight is stored as entry 0 of its plane, converted from complex to
          // magnitude and degrees.
          t.SetTrialWeight(at.fit, 0, static_cast<float>(std::abs(w)),
                           static_cast<float>(std::arg(w) * 180 / kPi));
        }
        // Slot step/2 gives slot 0 for the initial run and slot p for trial run p.
        if (step % 2 == 0 && step <= 2 * planes) record(step / 2, installed);
        // Trim mode is switched on only after solving, so step 2P+2 reports that the corrections
        // are on.
        if (step == 2 * planes + 1) {
          ASSERT_TRUE(CalcBalanceSolution(t.m, s)) << which;
          t.run.SetTrimMode(true);
        }
      }
      // The trim run with the corrections fitted beside what stays on.
      std::vector<Cplx> weights = installed;
      // The corrections go on beside any kept weights. Each sensor must then fall below 0.1% of
      // its unbalanced reading.
      for (int p = 1; p <= planes; ++p)
        weights[static_cast<std::size_t>(p - 1)] += testing::AsCplx(s.Corrections[p]);
      for (int j = 0; j < planes; ++j)
        EXPECT_LT(std::abs(machine.Reading(j, weights)), 1e-3 * std::abs(machine.v0[j]))
            << which << ", sensor " << j + 1;
    }
  }
}

// Steps follow the same numbering as above: for 2 planes, step 5 is the solution step and step 6
// the trim run. With 3 planes, step 7 is the solution step, and with 1 plane it is step 3. Step 8
// of 2 planes gives no text, while step 7 still names the kept weight beside the corrections.
TEST(TrialWeightsOnMachine, SaysInPlainWordsWhatIsOnAndWhatComesOff) {
  struct Case {
    int planes;
    std::vector<bool> keep;
    int step;
    bool stored;
    const char* text;
  } cases[] = {
      {2, {false, false}, 0, false, "No trial weights on the machine for the initial run."},
      {2,
       {false, false},
       1,
       false,
       "No trial weights on the machine yet. Fit trial weight 1 for trial run 1."},
      {2,
       {false, false},
       2,
       false,
       "On the machine for trial run 1: trial weight 1. Take trial weight 1 off before fitting "
       "trial weight 2."},
      {2,
       {false, false},
       3,
       false,
       "On the machine now: trial weight 1. Take trial weight 1 off before fitting trial weight "
       "2. Fit trial weight 2 for trial run 2."},
      {2,
       {true, false},
       3,
       false,
       "On the machine now: trial weight 1. Trial weight 1 stays on (Keep). Fit trial weight 2 "
       "for trial run 2."},
      {2,
       {false, false},
       4,
       false,
       "On the machine for trial run 2: trial weight 2. Take trial weight 2 off before fitting "
       "the corrections."},
      {2,
       {false, false},
       5,
       false,
       "On the machine now: trial weight 2. Take trial weight 2 off before fitting the "
       "corrections."},
      {2,
       {true, false},
       5,
       false,
       "On the machine now: trial weights 1 and 2. Take trial weight 2 off before fitting the "
       "corrections. Trial weight 1 stays on (Keep): the corrections go on beside it."},
      {3,
       {true, true, true},
       7,
       false,
       "On the machine now: trial weights 1, 2 and 3. Trial weights 1, 2 and 3 stay on (Keep): "
       "the corrections go on beside them."},
      {2,
       {false, false},
       6,
       false,
       "On the machine for the trim run: the corrections, no trial weights."},
      {2,
       {true, false},
       7,
       false,
       "On the machine now: the corrections and trial weight 1 (Keep)."},
      {1,
       {true},
       3,
       false,
       "On the machine now: trial weight 1. Trial weight 1 stays on (Keep): the corrections go on "
       "beside it."},
      {2,
       {true, true},
       0,
       true,
       "No trial weights: the corrections come from stored coefficients."},
      {2, {true, true}, 5, true, "No trial weights on the machine: fit the corrections."},
      {2, {true, true}, 6, true, "On the machine: the corrections; no trial weights."},
      {2, {false, false}, 8, false, ""},
  };
  for (const Case& c : cases) {
    TestProject t(c.planes, c.planes);
    for (int p = 1; p <= c.planes; ++p) t.Keep(p, c.keep[static_cast<std::size_t>(p - 1)]);
    EXPECT_EQ(TrialWeightsOfStepText(t.m, c.step, c.stored), c.text)
        << c.planes << " plane(s), step " << c.step << (c.stored ? ", stored" : "");
  }
}

}  // namespace
}  // namespace orvella
