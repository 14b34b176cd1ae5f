/*
 * Removes a stored slow-roll vector from a measured one: both are turned into rectangular form,
 * subtracted, and turned back into polar form.
 */
#include "Runout.h"

#include "VectorMath.h"

namespace orvella {

void CompensateRunout(const Model& m, int channel, float& amplitude, float& phase) {
  // A zero, negative or NaN amplitude fails the test and is left as it is.
  if (!m.RunoutCompOn || !(amplitude > 0) || channel < 1 || channel > kChannels) return;
  const auto& c = m.ProjectSetup.Channels;
  const RectVec reading = PolarToRect(amplitude, phase);
  const RectVec runout = PolarToRect(static_cast<float>(c.RunoutAmp[channel]),
                                     static_cast<float>(c.RunoutPhase[channel]));
  const PolarVec result = RectToPolar(CplxSub(reading, runout));
  amplitude = result.mag;
  // A result of -30 degrees becomes 330.
  phase = result.deg < 0 ? result.deg + 360.0f : result.deg;
}

}  // namespace orvella
