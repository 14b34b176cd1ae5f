/*
 * Simulates a rotor as an eight-channel analyser sees it: a tach pulse train and, for each sensor,
 * a 1x and 2x vibration. The 1x comes from the initial unbalance, runout and installed weights
 * through influence coefficients, and may pass through resonant modes while the speed follows a
 * profile. ParseMachine and MachineToJson read and write the description, and AnalyserSetupOf
 * takes the rate, block size, units per volt and trigger from a project. NextBlock produces
 * consecutive blocks and keeps the shaft angle, elapsed time and mode states between calls, under
 * a mutex shared with the weight and query methods.
 */
#include "sim/Rotorsim.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "model/Project.h"

namespace orvella::sim {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Enforced by the parser, the constructor and InstallWeight.
constexpr int kMaxPlanes = 7;

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) {
  throw std::invalid_argument(what);
}

// An absent key gives the fallback, but a present key that is null, not a number or not finite
// throws.
double Number(const json& j, const char* key, double fallback) {
  if (!j.contains(key)) return fallback;
  const auto& v = j.at(key);
  if (!v.is_number()) Fail(std::string("\"") + key + "\" must be a number");
  const double d = v.get<double>();
  if (!std::isfinite(d)) Fail(std::string("\"") + key + "\" must be finite");
  return d;
}

// A Vec is [amplitude, phase in degrees]; both must be finite.
Vec VecOf(const json& v, const std::string& what) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    Fail(what + " must be [amplitude, phase]");
  Vec out{v[0].get<double>(), v[1].get<double>()};
  if (!std::isfinite(out.amp) || !std::isfinite(out.deg)) Fail(what + " must be finite");
  return out;
}

// A missing key gives a zero Vec.
Vec VecAt(const json& j, const char* key, const std::string& what) {
  return j.contains(key) ? VecOf(j.at(key), what + " \"" + key + "\"") : Vec{};
}

// Degrees to radians; e.g. [2, 90] becomes 2j.
std::complex<double> Complex(Vec v) {
  return std::polar(v.amp, v.deg * kTwoPi / 360);
}

json JsonOf(Vec v) {
  return json::array({v.amp, v.deg});
}

}  // namespace

MachineSpec ParseMachine(const std::string& text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    Fail(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object()) Fail("the machine description must be a JSON object");
  MachineSpec machineDesc;
  // Without "rpm" the MachineSpec default stays, and it still has to be above 0.
  machineDesc.rpm = Number(j, "rpm", machineDesc.rpm);
  if (!(machineDesc.rpm > 0)) Fail("\"rpm\" must be above 0");
  machineDesc.rpmJitter = Number(j, "rpm_jitter", 0);
  if (machineDesc.rpmJitter < 0) Fail("\"rpm_jitter\" must not be negative");
  if (j.contains("seed")) {
    if (!j.at("seed").is_number_integer()) Fail("\"seed\" must be an integer");
    machineDesc.seed = j.at("seed").get<std::uint64_t>();
  }
  if (j.contains("tach")) {
    const auto& t = j.at("tach");
    if (!t.is_object()) Fail("\"tach\" must be an object");
    auto& tach = machineDesc.tach;
    tach.pulsesPerRev = Number(t, "pulses_per_rev", tach.pulsesPerRev);
    tach.pulseVolts = Number(t, "pulse_volts", tach.pulseVolts);
    tach.widthRev = Number(t, "width_rev", tach.widthRev);
    tach.edgeSamples = Number(t, "edge_samples", tach.edgeSamples);
    tach.noiseVolts = Number(t, "noise_volts", tach.noiseVolts);
    // The tach pulses must be whole and at least 1. The pulse must also be shorter than its
    // period: with 2 pulses per revolution, a width of 0.3 rev gives 0.6 of a period and is
    // accepted, while 0.5 gives 1.0 and is rejected.
    if (!(tach.pulsesPerRev >= 1) || tach.pulsesPerRev != std::floor(tach.pulsesPerRev))
      Fail("\"pulses_per_rev\" must be a whole number of at least 1");
    if (!(tach.widthRev > 0) || !(tach.widthRev * tach.pulsesPerRev < 1))
      Fail("\"width_rev\" must be above 0 and shorter than one pulse period");
    if (tach.pulseVolts == 0) Fail("\"pulse_volts\" must not be 0");
    if (tach.edgeSamples < 0 || tach.noiseVolts < 0)
      Fail("\"edge_samples\" and \"noise_volts\" must not be negative");
  }
  std::size_t planes = 0;
  if (j.contains("sensors")) {
    if (!j.at("sensors").is_array()) Fail("\"sensors\" must be an array");
    for (const auto& s : j.at("sensors")) {
      if (!s.is_object()) Fail("each sensor must be an object");
      SensorSpec sensor;
      // The default of -1 makes a sensor without "channel" fail the range check.
      const double channel = Number(s, "channel", -1);
      if (channel < 1 || channel > 8 || channel != std::floor(channel))
        Fail("a sensor's \"channel\" must be 1 to 8");
      sensor.channel = static_cast<int>(channel);
      const std::string what = "sensor on channel " + std::to_string(sensor.channel);
      sensor.initial = VecAt(s, "initial", what);
      sensor.runout = VecAt(s, "runout", what);
      sensor.second = VecAt(s, "second", what);
      sensor.dcVolts = Number(s, "dc_volts", 0);
      sensor.noise = Number(s, "noise", 0);
      // 0, also when absent, leaves the units per volt to the constructor, which takes the
      // analyser channel's value.
      sensor.euPerVolt = Number(s, "eu_per_volt", 0);
      if (sensor.noise < 0) Fail(what + ": \"noise\" must not be negative");
      if (sensor.euPerVolt < 0) Fail(what + ": \"eu_per_volt\" must be above 0");
      if (s.contains("influence")) {
        const auto& inf = s.at("influence");
        if (!inf.is_array() || inf.size() > kMaxPlanes)
          Fail(what + ": \"influence\" must list at most 7 planes");
        for (const auto& v : inf) sensor.influence.push_back(VecOf(v, what + " influence"));
      }
      if (s.contains("modes")) {
        const auto& modes = s.at("modes");
        if (!modes.is_array() || modes.size() > 2)
          Fail(what + ": \"modes\" must list at most 2 modes");
        for (const auto& mj : modes) {
          if (!mj.is_object()) Fail(what + ": each mode must be an object");
          ModeSpec mode;
          mode.rpm = Number(mj, "rpm", 0);
          mode.damping = Number(mj, "damping", 0);
          mode.participation = VecAt(mj, "participation", what + " mode");
          if (!(mode.rpm > 0)) Fail(what + ": a mode's \"rpm\" must be above 0");
          if (!(mode.damping > 0 && mode.damping < 1))
            Fail(what + ": a mode's \"damping\" must be above 0 and below 1");
          sensor.modes.push_back(mode);
        }
      }
      // Tracks the longest influence list, so that weights can be padded with an empty list for
      // every plane some sensor responds to.
      planes = std::max(planes, sensor.influence.size());
      machineDesc.sensors.push_back(std::move(sensor));
    }
  }
  if (j.contains("weights")) {
    const auto& w = j.at("weights");
    if (!w.is_array() || w.size() > kMaxPlanes) Fail("\"weights\" must list at most 7 planes");
    for (const auto& plane : w) {
      if (!plane.is_array()) Fail("each plane's weights must be an array of [mass, angle]");
      std::vector<Vec> installed;
      for (const auto& v : plane) installed.push_back(VecOf(v, "a weight"));
      machineDesc.weights.push_back(std::move(installed));
    }
  }
  if (machineDesc.weights.size() < planes) machineDesc.weights.resize(planes);
  if (j.contains("profile")) {
    const auto& pj = j.at("profile");
    if (!pj.is_object() || !pj.contains("kind") || !pj.at("kind").is_string())
      Fail("\"profile\" must be an object with a \"kind\"");
    auto& p = machineDesc.profile;
    const std::string kind = pj.at("kind").get<std::string>();
    p.fromRpm = Number(pj, "from", 0);
    p.toRpm = Number(pj, "to", 0);
    // "from" and "to" are required for every kind, "none" included; "none" sets the values but not
    // p.kind.
    if (!(p.fromRpm > 0) || !(p.toRpm > 0)) Fail("a profile's \"from\" and \"to\" must be above 0");
    if (kind == "ramp") {
      p.kind = SpeedProfile::Kind::Ramp;
      p.rpmPerSecond = Number(pj, "rpm_per_s", 0);
      if (!(p.rpmPerSecond > 0)) Fail("a ramp's \"rpm_per_s\" must be above 0");
    } else if (kind == "free") {
      p.kind = SpeedProfile::Kind::Free;
      p.seconds = Number(pj, "seconds", 0);
      if (!(p.seconds > 0)) Fail("a free coast-down's \"seconds\" must be above 0");
      // Must fall, because Duration takes log(from / to).
      if (!(p.toRpm < p.fromRpm)) Fail("a free coast-down ends below where it starts");
    } else if (kind != "none") {
      Fail("a profile's \"kind\" is \"none\", \"ramp\" or \"free\"");
    }
  }
  return machineDesc;
}

// Tach, sensors and weights are always written; eu_per_volt only when positive, modes only when
// present, and profile only for a ramp or a free coast-down.
std::string MachineToJson(const MachineSpec& machineDesc) {
  json j;
  j["rpm"] = machineDesc.rpm;
  j["rpm_jitter"] = machineDesc.rpmJitter;
  j["seed"] = machineDesc.seed;
  j["tach"] = {{"pulses_per_rev", machineDesc.tach.pulsesPerRev},
               {"pulse_volts", machineDesc.tach.pulseVolts},
               {"width_rev", machineDesc.tach.widthRev},
               {"edge_samples", machineDesc.tach.edgeSamples},
               {"noise_volts", machineDesc.tach.noiseVolts}};
  j["sensors"] = json::array();
  for (const auto& s : machineDesc.sensors) {
    json influence = json::array();
    for (const auto& v : s.influence) influence.push_back(JsonOf(v));
    json sensor = {{"channel", s.channel},
                   {"initial", JsonOf(s.initial)},
                   {"influence", influence},
                   {"runout", JsonOf(s.runout)},
                   {"second", JsonOf(s.second)},
                   {"dc_volts", s.dcVolts},
                   {"noise", s.noise}};
    if (s.euPerVolt > 0) sensor["eu_per_volt"] = s.euPerVolt;
    if (!s.modes.empty()) {
      sensor["modes"] = json::array();
      for (const auto& mode : s.modes)
        sensor["modes"].push_back({{"rpm", mode.rpm},
                                   {"damping", mode.damping},
                                   {"participation", JsonOf(mode.participation)}});
    }
    j["sensors"].push_back(sensor);
  }
  j["weights"] = json::array();
  for (const auto& plane : machineDesc.weights) {
    json list = json::array();
    for (const auto& w : plane) list.push_back(JsonOf(w));
    j["weights"].push_back(list);
  }
  const auto& p = machineDesc.profile;
  if (p.kind == SpeedProfile::Kind::Ramp)
    j["profile"] = {
        {"kind", "ramp"}, {"from", p.fromRpm}, {"to", p.toRpm}, {"rpm_per_s", p.rpmPerSecond}};
  if (p.kind == SpeedProfile::Kind::Free)
    j["profile"] = {{"kind", "free"}, {"from", p.fromRpm}, {"to", p.toRpm}, {"seconds", p.seconds}};
  return j.dump(2);
}

// The tach is the first channel typed as a tach, or channel 1 when there is none; its trigger
// level and slope are copied. The channel arrays are indexed 1..8, and euPerVolt from 0.
AnalyserSetup AnalyserSetupOf(const Project& m) {
  AnalyserSetup s;
  const auto& a = m.ProjectSetup.Analyzer;
  const auto& c = m.ProjectSetup.Channels;
  s.sampleRate = GeometryOf(a).sampleRate;
  s.blockSize = a.BlockSize;
  s.tachChannel = 0;
  for (int ch = 1; ch <= 8; ++ch) {
    s.euPerVolt[static_cast<std::size_t>(ch - 1)] = c.EUPerVolt[ch];
    if (c.ChannelType[ch] == kTach && s.tachChannel == 0) s.tachChannel = ch;
  }
  if (s.tachChannel == 0) s.tachChannel = 1;
  s.triggerVolts = c.TriggerVolts[s.tachChannel];
  s.risingTrigger = c.TriggerSlope[s.tachChannel] == 1;
  return s;
}

// Negative times count as 0. A ramp moves linearly toward toRpm and then holds; e.g. from 600 to
// 3000 at 100 rpm/s gives 1600 at 10 s and 3000 from 24 s on. A free coast-down decays
// exponentially and holds at toRpm; e.g. from 3000 with seconds 10 gives about 1104 at 10 s.
double SpeedProfile::RpmAt(double t) const {
  switch (kind) {
    case Kind::Ramp: {
      const double moved = rpmPerSecond * std::max(t, 0.0);
      return toRpm >= fromRpm ? std::min(fromRpm + moved, toRpm) : std::max(fromRpm - moved, toRpm);
    }
    case Kind::Free:
      return std::max(fromRpm * std::exp(-std::max(t, 0.0) / seconds), toRpm);
    case Kind::None:
      break;
  }
  return fromRpm;
}

// For a free coast-down, the time the exponential takes to reach toRpm; e.g. 3000 to 1104 with
// seconds 10 gives about 10 s.
double SpeedProfile::Duration() const {
  switch (kind) {
    case Kind::Ramp:
      return std::fabs(toRpm - fromRpm) / rpmPerSecond;
    case Kind::Free:
      return seconds * std::log(fromRpm / toRpm);
    case Kind::None:
      break;
  }
  return 0;
}

// Validates the set-up and pads euPerVolt to 8 entries with 1.0, keeping the values already there.
// A sensor without its own units per volt takes its channel's value and must end up positive and
// finite.
Rotorsim::Rotorsim(MachineSpec machineDesc, AnalyserSetup setup)
    : machineDesc_(std::move(machineDesc)), setup_(std::move(setup)), random_(machineDesc_.seed) {
  if (!(setup_.sampleRate > 0) || setup_.blockSize <= 0 || setup_.blockSize > 65536)
    Fail("the analyser set-up needs a positive sample rate and block size");
  if (setup_.tachChannel < 1 || setup_.tachChannel > 8) Fail("the tach channel must be 1 to 8");
  setup_.euPerVolt.resize(8, 1.0);
  for (auto& s : machineDesc_.sensors) {
    if (!(s.euPerVolt > 0)) s.euPerVolt = setup_.euPerVolt[static_cast<std::size_t>(s.channel - 1)];
    if (!(s.euPerVolt > 0) || !std::isfinite(s.euPerVolt))
      Fail("the sensor on channel " + std::to_string(s.channel) + " has no units per volt");
  }
  // Planes beyond the seventh are dropped.
  if (machineDesc_.weights.size() > kMaxPlanes) machineDesc_.weights.resize(kMaxPlanes);
  // Each mode's exact transition over one sample, x' = A x + b F with
  // A = [0 1; -wn^2 -2 zeta wn]: e^(A h) and the hold's integral of e^(A s) b.
  const double h = 1 / setup_.sampleRate;
  for (const auto& sensor : machineDesc_.sensors) {
    std::vector<ModeState> states;
    for (const auto& mode : sensor.modes) {
      ModeState st;
      // wn in rad/s; e.g. a 1200 rpm mode gives 125.66. wd is the damped frequency.
      const double wn = mode.rpm * kTwoPi / 60, z = mode.damping;
      const double wd = wn * std::sqrt(1 - z * z);
      const double e = std::exp(-z * wn * h), c = std::cos(wd * h), sn = std::sin(wd * h);
      st.wn2 = wn * wn;
      // p00..p11 are the entries of e^(A h). g0 and g1 are A^-1 (e^(A h) - I) [0 1]: the response
      // to a force held constant over the sample.
      st.p00 = e * (c + z * wn / wd * sn);
      st.p01 = e * sn / wd;
      st.p10 = -e * wn * wn / wd * sn;
      st.p11 = e * (c - z * wn / wd * sn);
      // The force applied is wn^2 times the drive, so a slow force leaves the mode displaced by
      // exactly the drive.
      st.g0 = (1 - st.p11 - 2 * z * wn * st.p01) / (wn * wn);
      st.g1 = st.p01;
      states.push_back(st);
    }
    modes_.push_back(std::move(states));
  }
}

namespace {

// The tach at q pulse periods after the start of a pulse's leading edge: a
// ramp of edge periods to the pulse level, the level until width, a ramp
// back to 0 V.
double TachVolts(const TachSpec& t, double q, double edge, double width) {
  // Only the position within the current pulse period matters.
  q -= std::floor(q);
  // The leading edge ramps linearly over edge periods, capped at width when the edge is longer
  // than the pulse.
  if (edge > 0 && q < edge) return t.pulseVolts * std::min(q, width) / edge;
  if (q < width) return t.pulseVolts;
  if (edge > 0 && q < width + edge) return t.pulseVolts * (1 - (q - width) / edge);
  return 0;
}

}  // namespace

void Rotorsim::NextBlock(std::span<float> out) {
  // The whole block is still generated and the machine advances by a full block; only its start is
  // copied.
  if (out.size() < BlockValues()) {
    std::vector<float> block(BlockValues());
    NextBlock(block);
    std::copy_n(block.begin(), out.size(), out.begin());
    return;
  }
  // Any sensor with modes, or any speed profile, needs the sample-by-sample path.
  const bool modal = std::any_of(machineDesc_.sensors.begin(), machineDesc_.sensors.end(),
                                 [](const SensorSpec& s) { return !s.modes.empty(); });
  if (modal || machineDesc_.profile.kind != SpeedProfile::Kind::None) {
    NextProfiledBlock(out);
    return;
  }
  std::lock_guard lock(mutex_);
  const int n = setup_.blockSize;
  std::fill(out.begin(), out.end(), 0.0f);

  std::normal_distribution<double> gauss(0.0, 1.0);
  double rpm = machineDesc_.rpm;
  // One Gaussian draw per block, so the speed is constant within a block and changes between
  // blocks. The floor of 1e-3 rpm keeps it positive.
  if (machineDesc_.rpmJitter > 0)
    rpm = std::max(rpm + machineDesc_.rpmJitter * gauss(random_), 1e-3);
  const double revsPerSample = rpm / 60 / setup_.sampleRate;

  // The reference is where the edge the trigger fires on passes the level the
  // cycle compares with: the trigger level plus the block mean of the tach,
  // which the cycle removes first (pulse level x duty cycle).
  const auto& t = machineDesc_.tach;
  // Edge length in pulse periods; e.g. 10 samples at 1800 rpm, 48000 samples/s and 1 pulse per
  // revolution give 10 × 30 / 48000 = 0.00625.
  const double edge = t.edgeSamples * (rpm / 60) / setup_.sampleRate * t.pulsesPerRev;
  const double width = t.widthRev * t.pulsesPerRev;
  // The level is the trigger plus the tach's mean (pulse volts × duty). r is the fraction of the
  // edge where that level is crossed; e.g. a 5 V pulse, width 0.1 and a 1 V trigger give a level
  // of 1.5 and r = 0.3.
  const double level = setup_.triggerVolts + t.pulseVolts * width;
  const double r = std::clamp(level / t.pulseVolts, 0.0, 1.0);
  // True when the firing slope is the leading edge: a rising trigger on a positive pulse or a
  // falling trigger on a negative one.
  const bool leading = (t.pulseVolts < 0) != setup_.risingTrigger;
  // Offsets the pulse train so that the firing crossing falls at shaft angle zero, either r·edge
  // into the leading edge or past the width into the trailing edge.
  const double shift = leading ? r * edge : width + (1 - r) * edge;

  std::vector<std::complex<double>> ones;
  for (std::size_t s = 0; s < machineDesc_.sensors.size(); ++s) ones.push_back(Response(s));

  // Channel-major layout: channel c's samples start at (c - 1)·n. Values are added, so a sensor on
  // the tach channel sums with it.
  float* tach = out.data() + static_cast<std::size_t>(setup_.tachChannel - 1) * n;
  for (int k = 0; k < n; ++k) {
    const double revs = revs_ + k * revsPerSample;
    double v = TachVolts(t, revs * t.pulsesPerRev + shift, edge, width);
    if (t.noiseVolts > 0) v += t.noiseVolts * gauss(random_);
    tach[k] += static_cast<float>(v);
  }
  for (std::size_t s = 0; s < machineDesc_.sensors.size(); ++s) {
    const auto& sensor = machineDesc_.sensors[s];
    // conj turns the stored lag into Re(conj(a)·e^(j angle)) = |a| cos(angle - lag).
    const std::complex<double> one = std::conj(ones[s]);
    const std::complex<double> two = std::conj(Complex(sensor.second));
    float* x = out.data() + static_cast<std::size_t>(sensor.channel - 1) * n;
    for (int k = 0; k < n; ++k) {
      const double angle = kTwoPi * (revs_ + k * revsPerSample);
      // a cos(angle - lag) = Re(conj(a e^(j lag)) e^(j angle)).
      double eu = (one * std::polar(1.0, angle)).real() + (two * std::polar(1.0, 2 * angle)).real();
      if (sensor.noise > 0) eu += sensor.noise * gauss(random_);
      // Engineering units to volts, plus the sensor's DC offset.
      x[k] += static_cast<float>(sensor.dcVolts + eu / sensor.euPerVolt);
    }
  }
  revs_ += n * revsPerSample;
  // Kept in [0, 1) so the angle stays precise over long runs while staying continuous across
  // blocks.
  revs_ -= std::floor(revs_);
}

// A machine whose speed changes or whose sensors have modes: the speed,
// the tach's edges and every mode's oscillator are worked out sample by
// sample.
void Rotorsim::NextProfiledBlock(std::span<float> out) {
  std::lock_guard lock(mutex_);
  const int n = setup_.blockSize;
  const double h = 1 / setup_.sampleRate;
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(BlockValues()), 0.0f);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const auto& profile = machineDesc_.profile;
  // Without a profile, the speed is the nominal rpm plus one jitter draw per block.
  const bool held = profile.kind == SpeedProfile::Kind::None;
  double jitter = 0;
  if (held && machineDesc_.rpmJitter > 0) jitter = machineDesc_.rpmJitter * gauss(random_);
  const auto rpmAt = [&](double t) {
    return std::max((held ? machineDesc_.rpm + jitter : profile.RpmAt(t)), 1e-3);
  };
  // Forces scale with (rpm / balancing)^2, so a mode's drive equals its static response at the
  // nominal speed.
  const double balancing = machineDesc_.rpm;

  const std::size_t sensors = machineDesc_.sensors.size();
  std::vector<std::complex<double>> ones(sensors), twos(sensors);
  // Per sensor and mode: conj(participation x unbalance response), the
  // complex force's factor.
  std::vector<std::vector<std::complex<double>>> drive(sensors);
  for (std::size_t s = 0; s < sensors; ++s) {
    const auto& sensor = machineDesc_.sensors[s];
    ones[s] = std::conj(Response(s));
    twos[s] = std::conj(Complex(sensor.second));
    for (const auto& mode : sensor.modes)
      drive[s].push_back(std::conj(Complex(mode.participation) * Unbalance(s)));
  }
  // The first block starts every mode on its steady orbit.
  if (seconds_ == 0) {
    const double w = rpmAt(0) * kTwoPi / 60;
    const double angle = kTwoPi * revs_;
    for (std::size_t s = 0; s < sensors; ++s)
      for (std::size_t m = 0; m < modes_[s].size(); ++m) {
        const auto& mode = machineDesc_.sensors[s].modes[m];
        const double r = w / (mode.rpm * kTwoPi / 60);
        const std::complex<double> q =
            drive[s][m] * (rpmAt(0) / balancing) * (rpmAt(0) / balancing) /
            std::complex<double>(1 - r * r, 2 * mode.damping * r) * std::polar(1.0, angle);
        modes_[s][m].q = q.real();
        modes_[s][m].v = (std::complex<double>(0, w) * q).real();
      }
  }

  const auto& t = machineDesc_.tach;
  const double width = t.widthRev * t.pulsesPerRev;
  const bool leading = (t.pulseVolts < 0) != setup_.risingTrigger;
  float* tach = out.data() + static_cast<std::size_t>(setup_.tachChannel - 1) * n;
  for (int k = 0; k < n; ++k) {
    const double time = seconds_ + k * h;
    // The speed at mid-sample, which matches the force held over the step.
    const double rpm = rpmAt(time + h / 2);
    // The tach's edges and reference as for a steady machine, at this speed.
    const double edge = t.edgeSamples * (rpm / 60) / setup_.sampleRate * t.pulsesPerRev;
    const double level = setup_.triggerVolts + t.pulseVolts * width;
    const double ratio = std::clamp(level / t.pulseVolts, 0.0, 1.0);
    const double shift = leading ? ratio * edge : width + (1 - ratio) * edge;
    double v = TachVolts(t, revs_ * t.pulsesPerRev + shift, edge, width);
    if (t.noiseVolts > 0) v += t.noiseVolts * gauss(random_);
    tach[k] += static_cast<float>(v);

    const double step = rpm / 60 * h;
    // turn is the angle at the sample's start, for the output; middle is at mid-step, for the held
    // force.
    const std::complex<double> turn = std::polar(1.0, kTwoPi * revs_);
    const std::complex<double> middle = std::polar(1.0, kTwoPi * (revs_ + step / 2));
    const double squared = (rpm / balancing) * (rpm / balancing);
    for (std::size_t s = 0; s < sensors; ++s) {
      const auto& sensor = machineDesc_.sensors[s];
      double eu = (ones[s] * turn).real() + (twos[s] * turn * turn).real();
      for (std::size_t m = 0; m < modes_[s].size(); ++m) {
        auto& st = modes_[s][m];
        // Adds the mode's displacement before stepping, so the sample shows the state at its
        // start.
        eu += st.q;
        // With wn^2 here and g0's 1/wn^2, a slowly varying force displaces the mode by drive ×
        // (rpm/balancing)^2.
        const double force = st.wn2 * squared * (drive[s][m] * middle).real();
        const double q = st.p00 * st.q + st.p01 * st.v + st.g0 * force;
        st.v = st.p10 * st.q + st.p11 * st.v + st.g1 * force;
        st.q = q;
      }
      if (sensor.noise > 0) eu += sensor.noise * gauss(random_);
      out[static_cast<std::size_t>(sensor.channel - 1) * n + k] +=
          static_cast<float>(sensor.dcVolts + eu / sensor.euPerVolt);
    }
    revs_ += step;
  }
  // Advances by whole blocks; revs_ is wrapped once per block.
  seconds_ += n * h;
  revs_ -= std::floor(revs_);
}

double Rotorsim::Rpm() const {
  std::lock_guard lock(mutex_);
  // Without a profile this is the nominal speed, jitter not included; otherwise it is the profile
  // speed at the start of the next block.
  if (machineDesc_.profile.kind == SpeedProfile::Kind::None) return machineDesc_.rpm;
  return machineDesc_.profile.RpmAt(seconds_);
}

// Initial unbalance plus the weights' effects, without runout; this is what drives the modes.
std::complex<double> Rotorsim::Unbalance(std::size_t sensor) const {
  const auto& s = machineDesc_.sensors[sensor];
  std::complex<double> z = Complex(s.initial);
  // Weights on planes beyond the sensor's influence list add nothing.
  for (std::size_t p = 0; p < machineDesc_.weights.size() && p < s.influence.size(); ++p)
    for (const auto& w : machineDesc_.weights[p]) z += Complex(s.influence[p]) * Complex(w);
  return z;
}

std::complex<double> Rotorsim::Response(std::size_t sensor) const {
  const auto& s = machineDesc_.sensors[sensor];
  // The direct 1x term also includes runout.
  std::complex<double> z = Complex(s.runout) + Complex(s.initial);
  for (std::size_t p = 0; p < machineDesc_.weights.size() && p < s.influence.size(); ++p)
    for (const auto& w : machineDesc_.weights[p]) z += Complex(s.influence[p]) * Complex(w);
  return z;
}

void Rotorsim::InstallWeight(int plane, double mass, double degrees) {
  // The plane is checked before locking, and the weight lists grow to reach it.
  if (plane < 1 || plane > kMaxPlanes) Fail("planes are numbered 1 to 7");
  std::lock_guard lock(mutex_);
  if (machineDesc_.weights.size() < static_cast<std::size_t>(plane))
    machineDesc_.weights.resize(plane);
  machineDesc_.weights[static_cast<std::size_t>(plane - 1)].push_back({mass, degrees});
}

// index is 0-based within the plane's list; false when the plane or index does not exist.
bool Rotorsim::RemoveWeight(int plane, std::size_t index) {
  std::lock_guard lock(mutex_);
  if (plane < 1 || static_cast<std::size_t>(plane) > machineDesc_.weights.size()) return false;
  auto& list = machineDesc_.weights[static_cast<std::size_t>(plane - 1)];
  if (index >= list.size()) return false;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void Rotorsim::RemoveWeights(int plane) {
  std::lock_guard lock(mutex_);
  if (plane >= 1 && static_cast<std::size_t>(plane) <= machineDesc_.weights.size())
    machineDesc_.weights[static_cast<std::size_t>(plane - 1)].clear();
}

// Returns a copy; planes that do not exist give an empty list.
std::vector<Vec> Rotorsim::Weights(int plane) const {
  std::lock_guard lock(mutex_);
  if (plane < 1 || static_cast<std::size_t>(plane) > machineDesc_.weights.size()) return {};
  return machineDesc_.weights[static_cast<std::size_t>(plane - 1)];
}

int Rotorsim::Planes() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(machineDesc_.weights.size());
}

// The analytic steady 1x at the current speed: the direct response plus each mode's resonant term,
// with the phase given as 0..360; e.g. -30 degrees becomes 330.
Vec Rotorsim::Response1x(std::size_t sensor) const {
  std::lock_guard lock(mutex_);
  if (sensor >= machineDesc_.sensors.size()) return {};
  auto z = Response(sensor);
  const double rpm = machineDesc_.profile.kind == SpeedProfile::Kind::None
                         ? machineDesc_.rpm
                         : machineDesc_.profile.RpmAt(seconds_);
  for (const auto& mode : machineDesc_.sensors[sensor].modes) {
    const double r = rpm / mode.rpm;
    z += Complex(mode.participation) * Unbalance(sensor) * (rpm / machineDesc_.rpm) *
         (rpm / machineDesc_.rpm) / std::complex<double>(1 - r * r, -2 * mode.damping * r);
  }
  double deg = std::arg(z) * 360 / kTwoPi;
  if (deg < 0) deg += 360;
  return {std::abs(z), deg};
}

}  // namespace orvella::sim
