// The simulated machine's modes and speed profile: a coast-down of the
// simulator, integrated by the simulator itself, tracked and estimated, and
// the modes and profile of its description read, written and refused.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "runup/core/OrderTracker.h"
#include "runup/core/SweepEstimates.h"
#include "runup/core/TachCrossings.h"
#include "sim/Rotorsim.h"

namespace orvella::runup {
namespace {

// The angles below are in degrees and are turned into radians with this value.
constexpr double kPi = 3.141592653589793;

// One sensor on channel 2 with a 1x of 0.5 at 60 degrees and a single mode at 1500 rpm with
// damping 0.05, driven by a ramp from 3000 to 600 rpm at 30 rpm/s, so the coast-down lasts 2400 /
// 30 = 80 s.
const char* const kCoastingMachine = R"({
  "rpm": 1800, "seed": 4,
  "sensors": [{"channel": 2, "initial": [0.5, 60], "influence": [[0.01, 120]], "eu_per_volt": 10,
               "second": [0.02, 10], "noise": 0.002,
               "modes": [{"rpm": 1500, "damping": 0.05, "participation": [1.0, 20]}]}],
  "profile": {"kind": "ramp", "from": 3000, "to": 600, "rpm_per_s": 30}
})";

// The sensor's steady 1x at rpm, worked out from the description here.
std::complex<double> Steady(double rpm) {
  // Builds a phasor from an amplitude and an angle in degrees, with the angle taken as a positive
  // argument.
  const auto c = [](double amp, double deg) { return std::polar(amp, deg * kPi / 180); };
  const std::complex<double> unbalance = c(0.5, 60);
  // r is the speed over the mode's 1500 rpm, and s grows with the square of the speed over the
  // description's 1800 rpm: s = 1 at 1800 rpm and 1/9 at 600 rpm.
  const double r = rpm / 1500, s = (rpm / 1800) * (rpm / 1800);
  // At r = 1 the denominator is -0.1j, so the mode's term is ten times participation times
  // unbalance times s.
  return unbalance + c(1.0, 20) * unbalance * s / std::complex<double>(1 - r * r, -2 * 0.05 * r);
}

TEST(SimulatedSweep, CoastDownOfTheSimulatorThroughItsMode) {
  sim::AnalyserSetup setup;
  setup.sampleRate = 2560;  // the default analyser set-up
  setup.blockSize = 2048;
  // The tach crossing finder below uses this same level, on falling edges.
  setup.triggerVolts = -1;
  sim::Rotorsim machine(sim::ParseMachine(kCoastingMachine), setup);
  CrossingSettings cs;
  cs.level = setup.triggerVolts;
  cs.rising = false;
  TachCrossingFinder finder(cs);
  OrderTracker tracker(1, TrackerSettings{});
  // Each block carries the tach in its first 2048 values and the sensor in the next 2048, as the
  // subspans below take them.
  std::vector<float> block(machine.BlockValues());
  std::vector<double> marks;
  std::vector<CurvePoint> curve;
  double worstAmp = 0, worstPhase = 0;
  // Each block is 2048 / 2560 = 0.8 s long, so this is 100 blocks, covering the whole 80 s ramp.
  const long blocks = static_cast<long>(80 / machine.BlockSeconds());
  for (long b = 0; b < blocks; ++b) {
    machine.NextBlock(block);
    const std::span<const float> all(block);
    marks.clear();
    // Offsetting by b * 2048 gives crossings as absolute sample positions, so the tracker can span
    // blocks.
    finder.Find(all.subspan(0, 2048), b * 2048, marks);
    SampleBlock sb;
    sb.sampleRate = setup.sampleRate;
    sb.firstSample = b * 2048;
    sb.channels = {all.subspan(2048, 2048)};
    sb.crossings = marks;
    tracker.OnBlock(sb);
    for (const auto& p : tracker.TakePoints()) {
      // Scaling by the sensor's 10 EU per volt puts the tracked value in the units Steady works
      // in.
      const std::complex<double> eu = p.values[0][0] * 10.0;  // [amp, lag] as e^(-j lag)
      // The tracker carries the lag as a negative angle, so negating it and wrapping it gives a
      // lag in [0, 360), comparable with the positive angle Steady builds.
      double lag = -std::arg(eu) * 180 / kPi;
      if (lag < 0) lag += 360;
      curve.push_back({p.rpm, std::abs(eu), lag});
      // Points within 3 * 0.05 * 1500 = 225 rpm of the mode are skipped, because the response
      // changes too fast there for the steady truth to hold.
      if (std::fabs(p.rpm - 1500) < 3 * 0.05 * 1500) continue;
      const auto truth = Steady(p.rpm);
      worstAmp = std::max(worstAmp, std::fabs(std::abs(eu) / std::abs(truth) - 1));
      double d = lag - std::arg(truth) * 180 / kPi;
      // Subtracting the nearest multiple of 360 compares the phases modulo a turn, so 359 against
      // 1 counts as 2 degrees.
      worstPhase = std::max(worstPhase, std::fabs(d - 360 * std::round(d / 360)));
    }
  }
  // After 80 s the ramp has reached its end speed exactly.
  EXPECT_NEAR(machine.Rpm(), 600, 1e-9);
  ASSERT_GT(curve.size(), 200u);
  EXPECT_LT(worstAmp, 0.01);
  EXPECT_LT(worstPhase, 1.0);
  const auto found = FindCriticalSpeeds(curve);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].rpm, 1500, 15);
  EXPECT_NEAR(found[0].dampingHalfPower, 0.05, 0.005);
  EXPECT_NEAR(found[0].dampingCircle, 0.05, 0.005);
  // The steady 1x the simulator states for the speed reached.
  const sim::Vec now = machine.Response1x(0);
  // Response1x(0) for the first sensor must agree with Steady at the final 600 rpm.
  EXPECT_NEAR(now.amp, std::abs(Steady(600)), 1e-9);
}

TEST(SimulatedSweep, ModesAndProfilesAreReadWrittenAndRefused) {
  const sim::MachineSpec m = sim::ParseMachine(kCoastingMachine);
  ASSERT_EQ(m.sensors[0].modes.size(), 1u);
  EXPECT_EQ(m.sensors[0].modes[0].rpm, 1500);
  EXPECT_EQ(m.profile.kind, sim::SpeedProfile::Kind::Ramp);
  // (3000 - 600) / 30 = 80 s.
  EXPECT_EQ(m.profile.Duration(), 80);
  const sim::MachineSpec again = sim::ParseMachine(sim::MachineToJson(m));
  EXPECT_EQ(again.sensors[0].modes[0].damping, 0.05);
  EXPECT_EQ(again.sensors[0].modes[0].participation.deg, 20);
  EXPECT_EQ(again.profile.rpmPerSecond, 30);

  const sim::MachineSpec free =
      sim::ParseMachine(R"({"profile": {"kind": "free", "from": 3000, "to": 300, "seconds": 20}})");
  EXPECT_EQ(free.profile.RpmAt(0), 3000);
  // The free profile decays exponentially with a 20 s time constant, so it falls to 3000 / e after
  // 20 s and reaches 300 rpm after 20 ln 10 s; beyond that it holds at 300.
  EXPECT_NEAR(free.profile.RpmAt(20), 3000 / std::exp(1.0), 1e-9);
  EXPECT_EQ(free.profile.RpmAt(1000), 300);
  EXPECT_NEAR(free.profile.Duration(), 20 * std::log(10.0), 1e-9);
  // A description without modes or profile writes neither.
  EXPECT_EQ(sim::MachineToJson(sim::ParseMachine("{}")).find("profile"), std::string::npos);

  // Refused in turn: damping of 1, a mode at 0 rpm, three modes on one sensor, a ramp without a
  // rate, a free profile that rises, and an unknown kind.
  for (
      const char* bad : {
          R"({"sensors": [{"channel": 2, "modes": [{"rpm": 1500, "damping": 1}]}]})",
          R"({"sensors": [{"channel": 2, "modes": [{"rpm": 0, "damping": 0.1}]}]})",
          R"({"sensors": [{"channel": 2, "modes": [{"rpm": 1, "damping": 0.1}, {"rpm": 2, "damping": 0.1}, {"rpm": 3, "damping": 0.1}]}]})",
          R"({"profile": {"kind": "ramp", "from": 3000, "to": 600}})",
          R"({"profile": {"kind": "free", "from": 600, "to": 3000, "seconds": 5}})",
          R"({"profile": {"kind": "spin", "from": 600, "to": 3000}})",
      }) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(sim::ParseMachine(bad), std::invalid_argument);
  }
}

}  // namespace
}  // namespace orvella::runup
