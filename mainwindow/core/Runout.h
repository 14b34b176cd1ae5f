// Slow-roll (runout) compensation of a measured 1x vector.
#pragma once

#include "ProjectModel.h"

namespace orvella {

// With RunoutCompOn set and an amplitude above 0: subtracts the channel's
// stored runout vector from (amplitude @ phase) in place; the phase comes
// back in degrees 0..360. Otherwise leaves both unchanged.
void CompensateRunout(const Model& m, int channel, float& amplitude, float& phase);

}  // namespace orvella
