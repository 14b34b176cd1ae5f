#include "sim/Rotorsim.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "model/Project.h"

namespace orvella::sim {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxPlanes = 7;

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) {
  throw std::invalid_argument(what);
}

double Number(const json& j, const char* key, double fallback) {
  if (!j.contains(key)) return fallback;
  const auto& v = j.at(key);
  if (!v.is_number()) Fail(std::string("\"") + key + "\" must be a number");
  const double d = v.get<double>();
  if (!std::isfinite(d)) Fail(std::string("\"") + key + "\" must be finite");
  return d;
}

Vec VecOf(const json& v, const std::string& what) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    Fail(what + " must be [amplitude, phase]");
  Vec out{v[0].get<double>(), v[1].get<double>()};
  if (!std::isfinite(out.amp) || !std::isfinite(out.deg)) Fail(what + " must be finite");
  return out;
}

Vec VecAt(const json& j, const char* key, const std::string& what) {
  return j.contains(key) ? VecOf(j.at(key), what + " \"" + key + "\"") : Vec{};
}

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
      sensor.euPerVolt = Number(s, "eu_per_volt", 0);
      if (sensor.noise < 0) Fail(what + ": \"noise\" must not be negative");
      if (sensor.euPerVolt < 0) Fail(what + ": \"eu_per_volt\" must be above 0");
      if (s.contains("influence")) {
        const auto& inf = s.at("influence");
        if (!inf.is_array() || inf.size() > kMaxPlanes)
          Fail(what + ": \"influence\" must list at most 7 planes");
        for (const auto& v : inf) sensor.influence.push_back(VecOf(v, what + " influence"));
      }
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
  return machineDesc;
}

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
    j["sensors"].push_back(sensor);
  }
  j["weights"] = json::array();
  for (const auto& plane : machineDesc.weights) {
    json list = json::array();
    for (const auto& w : plane) list.push_back(JsonOf(w));
    j["weights"].push_back(list);
  }
  return j.dump(2);
}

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
  if (machineDesc_.weights.size() > kMaxPlanes) machineDesc_.weights.resize(kMaxPlanes);
}

namespace {

// The tach at q pulse periods after the start of a pulse's leading edge: a
// ramp of edge periods to the pulse level, the level until width, a ramp
// back to 0 V.
double TachVolts(const TachSpec& t, double q, double edge, double width) {
  q -= std::floor(q);
  if (edge > 0 && q < edge) return t.pulseVolts * std::min(q, width) / edge;
  if (q < width) return t.pulseVolts;
  if (edge > 0 && q < width + edge) return t.pulseVolts * (1 - (q - width) / edge);
  return 0;
}

}  // namespace

void Rotorsim::NextBlock(std::span<float> out) {
  if (out.size() < BlockValues()) {
    std::vector<float> block(BlockValues());
    NextBlock(block);
    std::copy_n(block.begin(), out.size(), out.begin());
    return;
  }
  std::lock_guard lock(mutex_);
  const int n = setup_.blockSize;
  std::fill(out.begin(), out.end(), 0.0f);

  std::normal_distribution<double> gauss(0.0, 1.0);
  double rpm = machineDesc_.rpm;
  if (machineDesc_.rpmJitter > 0)
    rpm = std::max(rpm + machineDesc_.rpmJitter * gauss(random_), 1e-3);
  const double revsPerSample = rpm / 60 / setup_.sampleRate;

  // The reference is where the edge the trigger fires on passes the level the
  // cycle compares with: the trigger level plus the block mean of the tach,
  // which the cycle removes first (pulse level x duty cycle).
  const auto& t = machineDesc_.tach;
  const double edge = t.edgeSamples * (rpm / 60) / setup_.sampleRate * t.pulsesPerRev;
  const double width = t.widthRev * t.pulsesPerRev;
  const double level = setup_.triggerVolts + t.pulseVolts * width;
  const double r = std::clamp(level / t.pulseVolts, 0.0, 1.0);
  const bool leading = (t.pulseVolts < 0) != setup_.risingTrigger;
  const double shift = leading ? r * edge : width + (1 - r) * edge;

  std::vector<std::complex<double>> ones;
  for (std::size_t s = 0; s < machineDesc_.sensors.size(); ++s) ones.push_back(Response(s));

  float* tach = out.data() + static_cast<std::size_t>(setup_.tachChannel - 1) * n;
  for (int k = 0; k < n; ++k) {
    const double revs = revs_ + k * revsPerSample;
    double v = TachVolts(t, revs * t.pulsesPerRev + shift, edge, width);
    if (t.noiseVolts > 0) v += t.noiseVolts * gauss(random_);
    tach[k] += static_cast<float>(v);
  }
  for (std::size_t s = 0; s < machineDesc_.sensors.size(); ++s) {
    const auto& sensor = machineDesc_.sensors[s];
    const std::complex<double> one = std::conj(ones[s]);
    const std::complex<double> two = std::conj(Complex(sensor.second));
    float* x = out.data() + static_cast<std::size_t>(sensor.channel - 1) * n;
    for (int k = 0; k < n; ++k) {
      const double angle = kTwoPi * (revs_ + k * revsPerSample);
      // a cos(angle - lag) = Re(conj(a e^(j lag)) e^(j angle)).
      double eu = (one * std::polar(1.0, angle)).real() + (two * std::polar(1.0, 2 * angle)).real();
      if (sensor.noise > 0) eu += sensor.noise * gauss(random_);
      x[k] += static_cast<float>(sensor.dcVolts + eu / sensor.euPerVolt);
    }
  }
  revs_ += n * revsPerSample;
  revs_ -= std::floor(revs_);
}

std::complex<double> Rotorsim::Response(std::size_t sensor) const {
  const auto& s = machineDesc_.sensors[sensor];
  std::complex<double> z = Complex(s.runout) + Complex(s.initial);
  for (std::size_t p = 0; p < machineDesc_.weights.size() && p < s.influence.size(); ++p)
    for (const auto& w : machineDesc_.weights[p]) z += Complex(s.influence[p]) * Complex(w);
  return z;
}

void Rotorsim::InstallWeight(int plane, double mass, double degrees) {
  if (plane < 1 || plane > kMaxPlanes) Fail("planes are numbered 1 to 7");
  std::lock_guard lock(mutex_);
  if (machineDesc_.weights.size() < static_cast<std::size_t>(plane))
    machineDesc_.weights.resize(plane);
  machineDesc_.weights[static_cast<std::size_t>(plane - 1)].push_back({mass, degrees});
}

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

std::vector<Vec> Rotorsim::Weights(int plane) const {
  std::lock_guard lock(mutex_);
  if (plane < 1 || static_cast<std::size_t>(plane) > machineDesc_.weights.size()) return {};
  return machineDesc_.weights[static_cast<std::size_t>(plane - 1)];
}

int Rotorsim::Planes() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(machineDesc_.weights.size());
}

Vec Rotorsim::Response1x(std::size_t sensor) const {
  std::lock_guard lock(mutex_);
  if (sensor >= machineDesc_.sensors.size()) return {};
  const auto z = Response(sensor);
  double deg = std::arg(z) * 360 / kTwoPi;
  if (deg < 0) deg += 360;
  return {std::abs(z), deg};
}

}  // namespace orvella::sim
