/*
 * Decides whether a balance solution may be computed. It scans every run slot the solution uses
 * and every plane's trial weights, collects the captions of whatever is missing, and then either
 * returns true or reports the whole list in one message.
 */
#include "mainwindow/core/SolutionChecks.h"

#include <algorithm>

namespace orvella {

bool CheckSolutionData(Project& m) {
  const auto& rd = m.RunData;
  const auto& c = m.ProjectSetup.Channels;
  const int planes = std::clamp<int>(rd.PlaneCount, 1, kMaxPlanes);
  // In trim mode the trim run, slot P + 1, is checked too; e.g. P = 2 checks slots 0..3, whose
  // captions are OpName[0], [2], [4] and [6].
  const int lastSlot = m.Run().TrimMode() != 0 ? planes + 1 : planes;

  std::string missing;
  for (int r = 0; r <= lastSlot; ++r) {
    const auto& result = rd.Results[r];
    // A run with no speed is missing outright, and the channel loop then stops.
    bool absent = result.RPM <= 0;
    for (int ch = 1; ch <= kChannels && !absent; ++ch) {
      const int type = c.ChannelType[ch];
      // A channel left out of the solution needs no reading.
      if (type != kTach && type != kUnused && c.ExcludeFromSolution[ch] == 0 &&
          result.Amp1x[ch] <= 0)
        absent = true;
    }
    if (absent) missing += "\n  " + m.OpName[static_cast<std::size_t>(2 * r)];
  }
  for (int p = 1; p <= planes; ++p) {
    float sum = 0;
    // A plane counts as missing only when its entered masses sum to zero or less.
    for (Single w : rd.TrialWeights[p].Weight) sum += w;
    if (sum <= 0) missing += "\n  " + m.OpName[static_cast<std::size_t>(2 * p - 1)];
  }
  if (missing.empty()) return true;

  m.ui().ShowMessage(
      std::string(m.Run().TrimMode() != 0 ? "A Trim Balance Solution can not be calculated."
                                          : "A Trial Balance Solution can not be calculated.") +
          "\nThe following Balance Operation(s) are missing data:\n" + missing,
      MessageIcon::Exclamation);
  return false;
}

}  // namespace orvella
