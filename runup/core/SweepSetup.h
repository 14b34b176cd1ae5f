// A project's set-up as the run-up tracker needs it: the response channels
// with their display scale and integration, and the tach's trigger.
#pragma once

#include <vector>

#include "runup/core/OrderTracker.h"
#include "runup/core/TachCrossings.h"

namespace orvella {
class Project;
}

namespace orvella::runup {

// Every channel that is neither the tach nor unused, in channel order. The
// scale gives the acquisition cycle's 1x amplitude for the same signal:
// the channel's spectral scale without the window's factor, per volt
// 0-to-peak (RMS for acceleration, peak for velocity, peak to peak for
// displacement, as the cycle shows them).
std::vector<ChannelDisplay> TrackedChannelsOf(const Project& m);

// The tach channel's trigger level and slope (above its mean, as the cycle
// finds crossings) and pulses per revolution.
CrossingSettings CrossingSettingsOf(const Project& m);

}  // namespace orvella::runup
