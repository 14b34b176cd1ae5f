/*
 * Removes a channel's stored slow-roll vector from a 1x reading by turning both into rectangular
 * form and subtracting one from the other.
 */
#include "balance/Runout.h"

namespace orvella {

PolarVec SubtractRunout(const Project& m, int channel, float amplitude, float degrees) {
  const auto& c = m.ProjectSetup.Channels;
  const RectVec reading = PolarToRect(amplitude, degrees);
  const RectVec runout = PolarToRect(static_cast<float>(c.RunoutAmp[channel]),
                                     static_cast<float>(c.RunoutPhase[channel]));
  PolarVec v = RectToPolar(CplxSub(reading, runout));
  // If the conversion gives a negative angle, adding 360 maps it into range, e.g. -90 becomes 270.
  if (v.deg < 0) v.deg += 360.0f;
  return v;
}

void CompensateRunout(const Project& m, int channel, float& amplitude, float& phase) {
  // Channels outside 1..kChannels and zero, negative or NaN amplitudes are left as measured.
  if (!m.Run().RunoutCompOn() || !(amplitude > 0) || channel < 1 || channel > kChannels) return;
  const PolarVec v = SubtractRunout(m, channel, amplitude, phase);
  amplitude = v.mag;
  phase = v.deg;
}

}  // namespace orvella
