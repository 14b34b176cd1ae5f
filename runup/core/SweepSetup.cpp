/*
 * Turns a project's channel and tach set-up into the inputs the run-up tracker takes: one display
 * entry per response channel, and the trigger settings of the tach.
 */
#include "runup/core/SweepSetup.h"

#include <cmath>

#include "model/Project.h"

namespace orvella::runup {

std::vector<ChannelDisplay> TrackedChannelsOf(const Project& m) {
  std::vector<ChannelDisplay> out;
  const auto& c = m.ProjectSetup.Channels;
  const double window = m.WindowAmpFactor > 0 ? m.WindowAmpFactor : 1.0;
  for (int ch = 1; ch <= kChannels; ++ch) {
    const int type = c.ChannelType[ch];
    if (type == kTach || type == kUnused) continue;
    ChannelDisplay d;
    d.channel = ch;
    // A window factor that is not positive counts as 1; e.g. spectral scale 2 with window factor 2
    // gives 2 / 2 / 1.414 ≈ 0.707.
    d.scale = m.ChannelSpecScale[ch] / window / std::sqrt(2.0);
    d.integration = c.Integration[ch];
    out.push_back(d);
  }
  return out;
}

CrossingSettings CrossingSettingsOf(const Project& m) {
  const auto& c = m.ProjectSetup.Channels;
  // A tach channel outside 1..kChannels falls back to channel 1.
  const int tach = m.TachChannel >= 1 && m.TachChannel <= kChannels ? m.TachChannel : 1;
  CrossingSettings s;
  s.level = c.TriggerVolts[tach];
  s.rising = c.TriggerSlope[tach] == 1;
  // Rounded to the nearest whole count and kept at least 1; e.g. 0.4 rounds to 0 and becomes 1.
  s.pulsesPerRev = std::max(1, static_cast<int>(std::lround(c.PulsesPerRev[tach])));
  s.relativeToMean = true;
  return s;
}

}  // namespace orvella::runup
