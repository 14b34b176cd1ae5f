// Slow-roll (runout) compensation of a measured 1x vector.
#pragma once

#include "balance/VectorMath.h"
#include "model/Project.h"

namespace orvella {

// (amplitude @ degrees) minus the channel's stored runout vector; the phase
// comes back in degrees 0..360.
PolarVec SubtractRunout(const Project& m, int channel, float amplitude, float degrees);

// With RunoutCompOn set and an amplitude above 0: subtracts the channel's
// stored runout vector from (amplitude @ phase) in place. Otherwise leaves
// both unchanged.
void CompensateRunout(const Project& m, int channel, float& amplitude, float& phase);

}  // namespace orvella
