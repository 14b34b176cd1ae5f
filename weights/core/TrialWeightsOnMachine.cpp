#include "weights/core/TrialWeightsOnMachine.h"

#include <algorithm>

namespace orvella {

namespace {

int PlanesOf(const Project& m) {
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

bool Kept(const Project& m, int plane) {
  return m.RunData.TrialWeights[plane].KeepTrialWeight != 0;
}

// The trial weights on the machine during trial run `run` (0: the initial
// run): the kept ones before it and its own.
std::vector<int> OnDuringTrialRun(const Project& m, int run) {
  std::vector<int> on;
  for (int q = 1; q < run; ++q)
    if (Kept(m, q)) on.push_back(q);
  if (run >= 1) on.push_back(run);
  return on;
}

// "trial weight 2", "trial weights 1 and 2", "trial weights 1, 2 and 3".
std::string Weights(const std::vector<int>& planes) {
  std::string text = planes.size() == 1 ? "trial weight " : "trial weights ";
  for (std::size_t i = 0; i < planes.size(); ++i) {
    if (i > 0) text += i + 1 == planes.size() ? " and " : ", ";
    text += std::to_string(planes[i]);
  }
  return text;
}

std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// "it" or "them", and the verb that goes with it.
std::string StayOn(const std::vector<int>& planes) {
  return Capitalised(Weights(planes)) + (planes.size() == 1 ? " stays" : " stay") + " on (Keep)";
}

std::vector<int> Without(std::vector<int> planes, const std::vector<int>& gone) {
  planes.erase(
      std::remove_if(planes.begin(), planes.end(),
                     [&](int p) { return std::find(gone.begin(), gone.end(), p) != gone.end(); }),
      planes.end());
  return planes;
}

}  // namespace

TrialWeightsAtStep TrialWeightsOfStep(const Project& m, int step, bool stored) {
  const int planes = PlanesOf(m);
  TrialWeightsAtStep at;
  at.corrections = step == 2 * planes + 2 || step == 2 * planes + 3;
  if (stored || step <= 0 || step > 2 * planes + 3) return at;
  if (step > 2 * planes + 1) {
    // The trim run and solution: what the trial solution counted on.
    for (int q = 1; q <= planes; ++q)
      if (Kept(m, q)) at.on.push_back(q);
    return at;
  }
  // A trial weight step as the run before it left the machine; a trial run
  // or the trial solution with the last trial weight on.
  const bool weightStep = step % 2 == 1 && step <= 2 * planes - 1;
  const int run = weightStep ? (step - 1) / 2 : std::min(step / 2, planes);
  at.on = OnDuringTrialRun(m, run);
  if (run >= 1 && !Kept(m, run)) at.takeOff.push_back(run);
  if (weightStep) at.fit = run + 1;
  return at;
}

std::string TrialWeightsOfStepText(const Project& m, int step, bool stored) {
  const int planes = PlanesOf(m);
  if (step < 0 || step > 2 * planes + 3) return {};
  const TrialWeightsAtStep at = TrialWeightsOfStep(m, step, stored);
  if (stored) {
    if (at.corrections) return "On the machine: the corrections; no trial weights.";
    return step == 0 ? "No trial weights: the corrections come from stored coefficients."
                     : "No trial weights on the machine: fit the corrections.";
  }
  if (step == 0) return "No trial weights on the machine for the initial run.";
  if (at.corrections) {
    const std::string what =
        step == 2 * planes + 2 ? "On the machine for the trim run: " : "On the machine now: ";
    return what + "the corrections" +
           (at.on.empty() ? ", no trial weights." : " and " + Weights(at.on) + " (Keep).");
  }
  const bool run = step % 2 == 0 && step <= 2 * planes;
  std::string text;
  if (at.on.empty())
    text = "No trial weights on the machine yet.";
  else
    text = (run ? "On the machine for trial run " + std::to_string(step / 2) + ": "
                : "On the machine now: ") +
           Weights(at.on) + ".";
  // What comes next: the next trial weight, or the corrections.
  const int nextPlane = at.fit != 0 ? at.fit : run ? step / 2 + 1 : planes + 1;
  const std::string next =
      nextPlane <= planes ? Weights({nextPlane}) : std::string("the corrections");
  if (!at.takeOff.empty())
    text += " Take " + Weights(at.takeOff) + " off before fitting " + next + ".";
  const std::vector<int> staying = Without(at.on, at.takeOff);
  if (!staying.empty())
    text += " " + StayOn(staying) +
            (nextPlane <= planes ? "."
                                 : ": the corrections go on beside " +
                                       std::string(staying.size() == 1 ? "it." : "them."));
  if (at.fit != 0)
    text += " Fit " + Weights({at.fit}) + " for trial run " + std::to_string(at.fit) + ".";
  return text;
}

}  // namespace orvella
