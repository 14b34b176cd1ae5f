// Critical speeds and damping on analytic curves: one or two modes driven
// by unbalance (force growing with the speed squared), sampled every 10 rpm.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "runup/core/SweepEstimates.h"

namespace orvella::runup {
namespace {

struct Mode {
  double rpm, zeta, gain;
};

std::vector<CurvePoint> Curve(const std::vector<Mode>& modes, double from, double to, double step,
                              double lagDeg = 30) {
  std::vector<CurvePoint> out;
  for (double rpm = from; rpm <= to + 1e-9; rpm += step) {
    std::complex<double> z;
    for (const auto& m : modes) {
      const double r = rpm / m.rpm;
      z += m.gain * r * r / std::complex<double>(1 - r * r, 2 * m.zeta * r);
    }
    z *= std::polar(1.0, -lagDeg * 3.141592653589793 / 180);
    double lag = -std::arg(z) * 180 / 3.141592653589793;
    if (lag < 0) lag += 360;
    out.push_back({rpm, std::abs(z), lag});
  }
  return out;
}

TEST(SweepEstimates, OneModeGivesItsSpeedAndDampingByBothMethods) {
  for (double zeta : {0.02, 0.05, 0.1}) {
    SCOPED_TRACE(zeta);
    auto curve = Curve({{1500, zeta, 1}}, 600, 3000, 10);
    std::reverse(curve.begin(), curve.end());  // a coast-down's order
    const auto found = FindCriticalSpeeds(curve);
    ASSERT_EQ(found.size(), 1u);
    const auto& c = found[0];
    // The amplitude peak of an unbalance response sits a little above the
    // natural speed.
    EXPECT_NEAR(c.rpm, 1500 / std::sqrt(1 - 2 * zeta * zeta), 2);
    EXPECT_NEAR(c.dampingHalfPower, zeta, 0.05 * zeta);
    EXPECT_NEAR(c.dampingCircle, zeta, 0.05 * zeta);
    EXPECT_NEAR(c.amplification, 1 / (2 * c.dampingHalfPower), 1e-9);
    EXPECT_NEAR(c.phaseChange, 90, 15);
    EXPECT_NEAR(c.amplitude, 1 / (2 * zeta), 0.05 / (2 * zeta));
    EXPECT_LT(c.lowerRpm, c.rpm);
    EXPECT_GT(c.upperRpm, c.rpm);
  }
}

TEST(SweepEstimates, TwoModesAreTwoCriticalsAndABumpWithoutPhaseIsNone) {
  const auto two = FindCriticalSpeeds(Curve({{1200, 0.04, 1}, {2600, 0.05, 0.8}}, 600, 3600, 10));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].rpm, 1200, 15);
  EXPECT_NEAR(two[1].rpm, 2600, 30);
  EXPECT_NEAR(two[0].dampingHalfPower, 0.04, 0.004);
  EXPECT_NEAR(two[1].dampingCircle, 0.05, 0.005);

  // An amplitude bump whose phase stays put is no resonance.
  std::vector<CurvePoint> bump;
  for (double rpm = 600; rpm <= 3000; rpm += 10)
    bump.push_back({rpm, 1 + 4 * std::exp(-std::pow((rpm - 1500) / 60, 2)), 45});
  EXPECT_TRUE(FindCriticalSpeeds(bump).empty());
  // A curve rising to its end has no peak, and a few points say nothing.
  EXPECT_TRUE(FindCriticalSpeeds(Curve({{5000, 0.05, 1}}, 600, 3000, 10)).empty());
  EXPECT_TRUE(FindCriticalSpeeds({{1000, 1, 0}, {1010, 2, 45}}).empty());
  EXPECT_EQ(CircleFitDamping({{1000, 1, 0}, {1010, 2, 45}}), -1);
}

TEST(SweepEstimates, SeparationMarginAndTheCriticalsNearTheBalancingSpeed) {
  std::vector<CriticalSpeed> criticals(2);
  criticals[0].rpm = 1500;
  criticals[1].rpm = 3300;
  EXPECT_NEAR(SeparationMarginPercent(1800, 1500), 20, 1e-9);
  EXPECT_NEAR(SeparationMarginPercent(3000, 3300), 100.0 * 300 / 3300, 1e-9);
  const auto near = CriticalSpeedsNear(3000, criticals, 10);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].rpm, 3300);
  EXPECT_TRUE(CriticalSpeedsNear(1800, criticals, 10).empty());
  EXPECT_EQ(CriticalSpeedsNear(1800, criticals, 25).size(), 1u);
}

}  // namespace
}  // namespace orvella::runup
