// What a sweep's 1x curve says about the rotor: its critical speeds (an
// amplitude peak with the phase turning through it), the damping of each by
// the half-power method on the amplitude curve and by a circle fit on the
// Nyquist plot, the amplification factor, and how far the balancing speed
// is from each.
#pragma once

#include <vector>

namespace orvella::runup {

// One point of a channel's curve: amplitude in the display unit, phase as a
// lag in degrees.
struct CurvePoint {
  double rpm = 0;
  double amplitude = 0;
  double phase = 0;
};

struct CriticalSpeed {
  double rpm = 0;        // the amplitude peak, interpolated
  double amplitude = 0;  // at the peak
  double phase = 0;      // at the peak, degrees lag
  double lowerRpm = 0;   // half-power points
  double upperRpm = 0;
  double phaseChange = 0;       // degrees the phase turns between the half-power points
  double dampingHalfPower = 0;  // (upper - lower) / (2 rpm)
  double dampingCircle = -1;    // from the Nyquist circle; -1 when the fit had too few points
  double amplification = 0;     // rpm / (upper - lower)
};

struct EstimateSettings {
  // A peak counts when the phase turns this much between its half-power
  // points (a single mode turns 90 degrees there).
  double minPhaseChange = 45;
};

// The critical speeds of a curve (points in any order), lowest speed first.
std::vector<CriticalSpeed> FindCriticalSpeeds(std::vector<CurvePoint> curve,
                                              const EstimateSettings& settings = {});

// The damping ratio from the circle through the Nyquist points near a peak:
// the circle is fitted by least squares (Kasa), the natural speed is where
// the points sweep round it fastest, and each pair of points either side
// gives (w_b^2 - w_a^2) / (2 w_n (w_a tan(a/2) + w_b tan(b/2))), a and b their
// angles from the natural speed's point; the median of the pairs. The
// points must be sorted by speed; -1 with fewer than five.
double CircleFitDamping(const std::vector<CurvePoint>& points);

// |balancing - critical| / critical, in percent.
double SeparationMarginPercent(double balancingRpm, double criticalRpm);

// The critical speeds within marginPercent of the balancing speed.
std::vector<CriticalSpeed> CriticalSpeedsNear(double balancingRpm,
                                              const std::vector<CriticalSpeed>& criticals,
                                              double marginPercent);

}  // namespace orvella::runup
