/*
 * A sim::Rotorsim behind a mutex, serving as a simulated machine whose readings follow the open
 * project. FitProject derives one sensor per measuring channel. Compose builds the machine
 * description from those sensors, the speed, the unbalance of each plane and the installed
 * weights, then drops the built simulator; NextBlock rebuilds it lazily with the sampling it is
 * asked for. Weight calls update both the description and any live simulator. The free functions
 * read trial weights and corrections from the project and check the installed weights against the
 * current balancing step.
 */
#include "mainwindow/core/SimulatedMachine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "sim/MachineFeed.h"

namespace orvella {

namespace {

constexpr double kRadians = 3.14159265358979 / 180;

// How many units the program shows for one unit of the sensor at a 1x
// frequency of hz: the integration of the channel turns acceleration into
// velocity or displacement (peak to peak), velocity into displacement.
double ShownPerSensorUnit(const Project& m, int c, double hz) {
  const auto& ch = m.ProjectSetup.Channels;
  // w is the angular frequency. Case 1 divides by w once and case 2 divides by w squared, so a
  // higher speed shows less after integration.
  const double w = 2 * 3.14159265358979 * hz;
  // Factors of zero or less fall back to fixed defaults.
  const double gravity = m.GravityFactor > 0 ? m.GravityFactor : 386.1;
  const double displacement = m.DisplacementFactor > 0 ? m.DisplacementFactor : 1000;
  switch (ch.Integration[c]) {
    case 1:
      return ch.ChannelType[c] == kVelocity ? 2 * displacement / w : gravity / w;
    case 2:
      return 2 * gravity * displacement / (w * w);
    default:
      // Any Integration other than 1 or 2 shows the sensor unit as it is.
      return 1;
  }
}

}  // namespace

// Starts unfitted, from the demo description. Plane p gets 40 at (250 + 95(p-1)) mod 360 degrees:
// 250, 345 and 80 for planes 1 to 3.
SimulatedMachine::SimulatedMachine() : machineDesc_(sim::DemoMachine()) {
  // A different unbalance in every plane, so the planes do not cancel.
  for (int p = 1; p <= 7; ++p) unbalance_.push_back({40, std::fmod(250.0 + 95 * (p - 1), 360.0)});
}

void SimulatedMachine::Rebuild() {
  machine_ = std::make_unique<sim::Rotorsim>(machineDesc_, wiring_);
}

void SimulatedMachine::NextBlock(double sampleRate, int blockSize, std::span<float> out) {
  std::lock_guard lock(mutex_);
  // The simulator is rebuilt when there is none or when the requested sampling differs from the
  // wiring it was built with. Compose resets machine_ to force this.
  if (!machine_ || wiring_.sampleRate != sampleRate || wiring_.blockSize != blockSize) {
    wiring_.sampleRate = sampleRate;
    wiring_.blockSize = blockSize;
    Rebuild();
  }
  // At most one block is written. A longer span keeps its tail untouched.
  machine_->NextBlock(out.first(std::min(out.size(), machine_->BlockValues())));
}

void SimulatedMachine::FitProject(const Project& m) {
  // The listener is copied under the lock and called after the lock is released, so it may call
  // the members that take the lock.
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    FitLocked(m);
    listener = fitListener_;
  }
  if (listener) listener();
}

void SimulatedMachine::FitLocked(const Project& m) {
  // The plane count is clamped to 1..7, the number of unbalance entries.
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, 7);
  sensors_.clear();
  speedPowers_.clear();
  const auto& ch = m.ProjectSetup.Channels;
  for (int c = 1; c <= kChannels; ++c) {
    // Tach and Unused channels give no sensor, so a sensor's index is not its channel number.
    // speedPowers_ runs parallel to sensors_.
    if (ch.ChannelType[c] == kTach || ch.ChannelType[c] == kUnused) continue;
    // A weight of 1 moves the reading by 2 % of a quarter of the channel's
    // range in the unit the channel shows (after integration), at a
    // different angle per plane; beyond plane 1 the angle also turns with
    // the channel, so no two sensors see the planes alike and the influence
    // matrix is invertible.
    const double shown = ch.RangeHigh[c] > 0 ? 0.25 * ch.RangeHigh[c] : 0.25;
    // With RangeHigh 10 and no integration, shown is 2.5 and so is sensor, giving an influence of
    // 0.05 and noise of 0.005. A RangeHigh of zero or less uses 0.25.
    const double sensor = shown / ShownPerSensorUnit(m, c, kReferenceRpm / 60.0);
    sim::SensorSpec s;
    s.channel = c;
    for (int p = 1; p <= planes; ++p)
      s.influence.push_back({0.02 * sensor, 120.0 + 40 * p + 30.0 * (c - 2) * (p - 1)});
    s.noise = 0.002 * sensor;
    sensors_.push_back(s);
    // This is the power of rpm/kReferenceRpm applied in Compose: 4 for acceleration, 3 for
    // velocity and 2 otherwise.
    speedPowers_.push_back(ch.ChannelType[c] == kAcceleration ? 4
                           : ch.ChannelType[c] == kVelocity   ? 3
                                                              : 2);
  }
  fitted_ = true;
  // Installed weights stay on their planes. Planes past the new count are dropped and new planes
  // start empty.
  machineDesc_.weights.resize(static_cast<std::size_t>(planes));
  // AnalyserSetupOf replaces the wiring, so the sample rate and block size from the last NextBlock
  // are carried over.
  const double rate = wiring_.sampleRate;
  const int size = wiring_.blockSize;
  wiring_ = sim::AnalyserSetupOf(m);
  wiring_.sampleRate = rate;
  wiring_.blockSize = size;
  Compose();
}

void SimulatedMachine::SetFitListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  fitListener_ = std::move(listener);
}

void SimulatedMachine::Compose() {
  // The weights are moved out before the description is replaced and moved back at the end, so
  // installed weights survive every recompose.
  auto weights = std::move(machineDesc_.weights);
  if (!fitted_) {
    // Before any fit, the demo description is used and only its speed is set.
    machineDesc_ = sim::DemoMachine();
  } else {
    machineDesc_ = sim::MachineSpec{};
    machineDesc_.rpmJitter = 2;
    machineDesc_.sensors = sensors_;
    for (std::size_t i = 0; i < machineDesc_.sensors.size(); ++i) {
      auto& s = machineDesc_.sensors[i];
      // At twice the reference speed, a sensor with power 2 sees four times the influence.
      const double scale = std::pow(rpm_ / kReferenceRpm, speedPowers_[i]);
      std::complex<double> initial;
      for (std::size_t p = 0; p < s.influence.size(); ++p) {
        s.influence[p].amp *= scale;
        // The starting reading is the complex sum over the planes of influence times unbalance:
        // magnitudes multiply and angles add.
        initial += std::polar(s.influence[p].amp, s.influence[p].deg * kRadians) *
                   std::polar(unbalance_[p].amp, unbalance_[p].deg * kRadians);
      }
      // std::arg gives -180..180 in radians, and the result is turned back into degrees.
      s.initial = {std::abs(initial), std::arg(initial) / kRadians};
    }
  }
  machineDesc_.rpm = rpm_;
  machineDesc_.weights = std::move(weights);
  machine_.reset();  // rebuilt with the next block's sampling
}

void SimulatedMachine::SetSpeed(double rpm) {
  std::lock_guard lock(mutex_);
  // A non-finite speed is ignored; a finite one is clamped to kMinRpm..kMaxRpm.
  if (!std::isfinite(rpm)) return;
  rpm_ = std::clamp(rpm, kMinRpm, kMaxRpm);
  Compose();
}

double SimulatedMachine::Speed() const {
  std::lock_guard lock(mutex_);
  return rpm_;
}

void SimulatedMachine::SetUnbalance(int plane, sim::Vec unbalance) {
  std::lock_guard lock(mutex_);
  // A plane outside 1..7 or a non-finite value is ignored.
  if (plane < 1 || plane > 7 || !std::isfinite(unbalance.amp) || !std::isfinite(unbalance.deg))
    return;
  unbalance_[static_cast<std::size_t>(plane - 1)] = unbalance;
  Compose();
}

sim::Vec SimulatedMachine::Unbalance(int plane) const {
  std::lock_guard lock(mutex_);
  if (plane < 1 || plane > 7) return {};
  return unbalance_[static_cast<std::size_t>(plane - 1)];
}

void SimulatedMachine::InstallWeight(int plane, double mass, double degrees) {
  std::lock_guard lock(mutex_);
  if (plane < 1 || plane > 7) return;
  // The list grows to reach the plane, so installing on plane 5 of a three-plane list gives five
  // lists.
  if (machineDesc_.weights.size() < static_cast<std::size_t>(plane))
    machineDesc_.weights.resize(plane);
  machineDesc_.weights[static_cast<std::size_t>(plane - 1)].push_back({mass, degrees});
  // The live simulator takes the weight directly, so the signal changes without a rebuild.
  if (machine_) machine_->InstallWeight(plane, mass, degrees);
}

void SimulatedMachine::RemoveWeights(int plane) {
  std::lock_guard lock(mutex_);
  // For a plane past the list, no list is cleared, but the call still goes to the live simulator.
  if (plane >= 1 && static_cast<std::size_t>(plane) <= machineDesc_.weights.size())
    machineDesc_.weights[static_cast<std::size_t>(plane - 1)].clear();
  if (machine_) machine_->RemoveWeights(plane);
}

void SimulatedMachine::RemoveAllWeights() {
  std::lock_guard lock(mutex_);
  for (auto& w : machineDesc_.weights) w.clear();
  // Every plane the live simulator reports is cleared there.
  if (machine_)
    for (int p = 1; p <= machine_->Planes(); ++p) machine_->RemoveWeights(p);
}

std::vector<sim::Vec> SimulatedMachine::Weights(int plane) const {
  std::lock_guard lock(mutex_);
  if (plane < 1 || static_cast<std::size_t>(plane) > machineDesc_.weights.size()) return {};
  return machineDesc_.weights[static_cast<std::size_t>(plane - 1)];
}

int SimulatedMachine::Planes() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(machineDesc_.weights.size());
}

sim::Vec SimulatedMachine::Response1x(std::size_t sensor) const {
  std::lock_guard lock(mutex_);
  // A temporary simulator is built from the current description and wiring, so machine_ and its
  // running state are not touched.
  return sim::Rotorsim(machineDesc_, wiring_).Response1x(sensor);
}

std::string SimulatedMachine::StateJson() const {
  std::lock_guard lock(mutex_);
  using nlohmann::json;
  json unbalance = json::array();
  for (const auto& u : unbalance_) unbalance.push_back({u.amp, u.deg});
  json weights = json::array();
  for (const auto& plane : machineDesc_.weights) {
    json list = json::array();
    for (const auto& w : plane) list.push_back({w.amp, w.deg});
    weights.push_back(list);
  }
  // Each plane's weights are written as [mass, angle] pairs, the shape RestoreState reads. dump(1)
  // indents by one space.
  return json{{"rpm", rpm_}, {"unbalance", unbalance}, {"weights", weights}}.dump(1) + "\n";
}

namespace {

// [mass, angle] with finite numbers, else nullopt.
std::optional<sim::Vec> PairOf(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return std::nullopt;
  const sim::Vec v{j[0].get<double>(), j[1].get<double>()};
  if (!std::isfinite(v.amp) || !std::isfinite(v.deg)) return std::nullopt;
  return v;
}

}  // namespace

bool SimulatedMachine::RestoreState(const std::string& text) {
  using nlohmann::json;
  // Parsing is done without exceptions. Malformed text gives a discarded value, which is not an
  // object, so the result is false.
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) return false;
  const auto rpm = j.find("rpm");
  if (rpm == j.end() || !rpm->is_number()) return false;
  const double speed = rpm->get<double>();
  // Unlike SetSpeed, an out-of-range speed is refused rather than clamped.
  if (!(speed >= kMinRpm && speed <= kMaxRpm)) return false;

  std::vector<sim::Vec> unbalance;
  {
    std::lock_guard lock(mutex_);
    // The copy of the current unbalance means a shorter list replaces only its first planes: a
    // list of two keeps planes 3 to 7.
    unbalance = unbalance_;
  }
  if (const auto u = j.find("unbalance"); u != j.end()) {
    if (!u->is_array() || u->size() > 7) return false;
    for (std::size_t p = 0; p < u->size(); ++p) {
      const auto v = PairOf((*u)[p]);
      if (!v) return false;
      unbalance[p] = *v;
    }
  }
  // Every entry is checked before anything is stored, so one bad pair leaves the whole state
  // unchanged.
  std::vector<std::vector<sim::Vec>> weights;
  if (const auto w = j.find("weights"); w != j.end()) {
    if (!w->is_array() || w->size() > 7) return false;
    for (const auto& plane : *w) {
      if (!plane.is_array()) return false;
      std::vector<sim::Vec> list;
      for (const auto& entry : plane) {
        const auto v = PairOf(entry);
        if (!v) return false;
        list.push_back(*v);
      }
      weights.push_back(std::move(list));
    }
  }

  std::lock_guard lock(mutex_);
  rpm_ = speed;
  unbalance_ = std::move(unbalance);
  // A shorter list is padded with empty planes, so the plane count never drops. Restoring one
  // plane onto three leaves planes 2 and 3 bare, and a missing "weights" key removes every weight.
  if (weights.size() < machineDesc_.weights.size()) weights.resize(machineDesc_.weights.size());
  machineDesc_.weights = std::move(weights);
  Compose();
  return true;
}

std::vector<sim::Vec> TrialWeightsOf(const Project& m, int plane) {
  std::vector<sim::Vec> out;
  // Planes outside 1..8 give an empty list, and zero weights are skipped.
  if (plane < 1 || plane > 8) return out;
  const auto& set = m.RunData.TrialWeights[plane];
  for (std::size_t i = 0; i < set.Weight.size(); ++i)
    if (set.Weight[i] != 0) out.push_back({set.Weight[i], set.Angle[i]});
  return out;
}

std::vector<sim::Vec> CorrectionsOf(const BalanceSolution& s, int plane) {
  if (!s.SolutionValid || plane < 1 || plane > 8) return {};
  // A split plane gives its low and high parts, each only when it is nonzero. Otherwise the plane
  // gives its single correction, or nothing when that is zero.
  if (s.SplitDone[plane]) {
    std::vector<sim::Vec> out;
    for (const auto& v : {s.SplitLow[plane], s.SplitHigh[plane]})
      if (v.mag != 0) out.push_back({v.mag, v.deg});
    return out;
  }
  const auto& c = s.Corrections[plane];
  if (c.mag == 0) return {};
  return {{c.mag, c.deg}};
}

namespace {

enum class Presence { None, Some, All };

// How many of the plane's entered trial weights are installed on it.
Presence TrialWeightPresence(const std::vector<sim::Vec>& trial,
                             const std::vector<sim::Vec>& installed) {
  std::size_t found = 0;
  std::vector<bool> used(installed.size(), false);
  for (const auto& t : trial)
    for (std::size_t i = 0; i < installed.size(); ++i) {
      const auto& w = installed[i];
      const double dDeg = std::remainder(w.deg - t.deg, 360.0);
      // Each trial weight takes the first unused installed weight within 0.005 plus a millionth of
      // its mass and within 0.05 degrees. The angle difference wraps, so 359.98 and 0.01 differ by
      // 0.03 and match; used stops one installed weight from matching two trial weights.
      if (!used[i] && std::abs(w.amp - t.amp) <= 0.005 + 1e-6 * t.amp && std::abs(dDeg) <= 0.05) {
        used[i] = true;
        ++found;
        break;
      }
    }
  return found == 0 ? Presence::None : found == trial.size() ? Presence::All : Presence::Some;
}

std::string PlaneWeight(int plane) {
  return "plane " + std::to_string(plane) + "'s trial weight";
}

}  // namespace

std::string TrialWeightCheck(const Project& m, const SimulatedMachine& machine) {
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, 7);
  const int step = m.RunData.CurrentStep;
  // The run concerned: trial run 1..P, or P + 1 for the trim run.
  int run = 0;
  // Steps 1 and 2 are trial run 1 and steps 3 and 4 are trial run 2. With three planes, steps 7
  // and 8 are the trim run 4, and any other step gives no text.
  if (step >= 1 && step <= 2 * planes) run = (step + 1) / 2;
  if (step == 2 * planes + 1 || step == 2 * planes + 2) run = planes + 1;
  if (run == 0) return {};

  std::vector<std::string> faults;
  for (int p = 1; p <= planes; ++p) {
    const auto trial = TrialWeightsOf(m, p);
    // A plane with no trial weight entered is not checked.
    if (trial.empty()) continue;
    const Presence on = TrialWeightPresence(trial, machine.Weights(p));
    const bool kept = m.RunData.TrialWeights[p].KeepTrialWeight != 0;
    // The plane of the current run must carry its trial weight, later planes must not carry theirs
    // yet, and earlier planes must follow their Keep setting.
    if (p == run) {
      if (on != Presence::All) faults.push_back(PlaneWeight(p) + " is not on the machine");
    } else if (p > run) {
      if (on != Presence::None) faults.push_back(PlaneWeight(p) + " is on the machine already");
    } else if (kept && on != Presence::All) {
      faults.push_back(PlaneWeight(p) +
                       " is off the machine, but it is marked to stay on (Keep ticked)");
    } else if (!kept && on != Presence::None) {
      faults.push_back(PlaneWeight(p) +
                       " is still on the machine, but it is marked to come off (Keep not ticked)");
    }
  }
  if (faults.empty()) return {};
  // Trial run 2 with two faults reads "Trial run 2: plane 2's trial weight is not on the machine;
  // plane 3's trial weight is on the machine already."
  std::string text = run > planes ? "Trim run: " : "Trial run " + std::to_string(run) + ": ";
  for (std::size_t i = 0; i < faults.size(); ++i) text += (i == 0 ? "" : "; ") + faults[i];
  return text + ".";
}

std::string WeightText(const sim::Vec& w) {
  char text[64];
  // Mass 12.5 at 45 degrees gives "12.50 @ 45.0 deg".
  std::snprintf(text, sizeof text, "%.2f @ %.1f deg", w.amp, w.deg);
  return text;
}

}  // namespace orvella
