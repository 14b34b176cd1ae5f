#include "SimulatedMachine.h"

#include <algorithm>
#include <cstdio>

#include "MachineFeed.h"

namespace orvella {

namespace {

// How many units the program shows for one unit of the sensor at a 1x
// frequency of hz: the integration of the channel turns acceleration into
// velocity or displacement (peak to peak), velocity into displacement.
double ShownPerSensorUnit(const Model& m, int c, double hz) {
  const auto& ch = m.ProjectSetup.Channels;
  const double w = 2 * 3.14159265358979 * hz;
  const double gravity = m.GravityFactor > 0 ? m.GravityFactor : 386.1;
  const double displacement = m.DisplacementFactor > 0 ? m.DisplacementFactor : 1000;
  switch (ch.Integration[c]) {
    case 1:
      return ch.ChannelType[c] == kVelocity ? 2 * displacement / w : gravity / w;
    case 2:
      return 2 * gravity * displacement / (w * w);
    default:
      return 1;
  }
}

}  // namespace

SimulatedMachine::SimulatedMachine() : machineDesc_(sim::DemoMachine()) {}

SimulatedMachine& SharedMachine() {
  static SimulatedMachine machine;
  return machine;
}

void SimulatedMachine::Rebuild() {
  machine_ = std::make_unique<sim::Rotorsim>(machineDesc_, wiring_);
}

void SimulatedMachine::NextBlock(double sampleRate, int blockSize, std::span<float> out) {
  std::lock_guard lock(mutex_);
  if (!machine_ || wiring_.sampleRate != sampleRate || wiring_.blockSize != blockSize) {
    wiring_.sampleRate = sampleRate;
    wiring_.blockSize = blockSize;
    Rebuild();
  }
  const std::size_t n = std::min(out.size(), machine_->BlockValues());
  if (n == machine_->BlockValues()) {
    machine_->NextBlock(out.first(n));
  } else {
    std::vector<float> block(machine_->BlockValues());
    machine_->NextBlock(block);
    std::copy_n(block.begin(), n, out.begin());
  }
}

void SimulatedMachine::FitProject(const Model& m) {
  std::lock_guard lock(mutex_);
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, 7);
  sim::MachineSpec machineDesc;
  machineDesc.rpm = 1800;
  machineDesc.rpmJitter = 2;
  machineDesc.seed = machineDesc_.seed;
  const auto& ch = m.ProjectSetup.Channels;
  for (int c = 1; c <= kChannels; ++c) {
    if (ch.ChannelType[c] == kTach || ch.ChannelType[c] == kUnused) continue;
    // An unbalance response that reads a quarter of the channel's range in
    // the unit the channel shows (after integration), and a weight of 1
    // moving the reading by 2 % of that, at a different angle per plane;
    // beyond plane 1 the angle also turns with the channel, so no two
    // sensors see the planes alike and the influence matrix is invertible.
    const double shown = ch.RangeHigh[c] > 0 ? 0.25 * ch.RangeHigh[c] : 0.25;
    const double sensor = shown / ShownPerSensorUnit(m, c, machineDesc.rpm / 60.0);
    sim::SensorSpec s;
    s.channel = c;
    s.initial = {sensor, 60.0 + 10 * c};
    for (int p = 1; p <= planes; ++p) s.influence.push_back({0.02 * sensor, 120.0 + 40 * p + 30.0 * (c - 2) * (p - 1)});
    s.noise = 0.002 * sensor;
    machineDesc.sensors.push_back(s);
  }
  machineDesc.weights = machineDesc_.weights;
  machineDesc.weights.resize(static_cast<std::size_t>(planes));
  machineDesc_ = std::move(machineDesc);
  const double rate = wiring_.sampleRate;
  const int size = wiring_.blockSize;
  wiring_ = sim::AnalyserSetupOf(m);
  wiring_.sampleRate = rate;
  wiring_.blockSize = size;
  machine_.reset();  // rebuilt with the next block's sampling
}

void SimulatedMachine::InstallWeight(int plane, double mass, double degrees) {
  std::lock_guard lock(mutex_);
  if (plane < 1 || plane > 7) return;
  if (machineDesc_.weights.size() < static_cast<std::size_t>(plane)) machineDesc_.weights.resize(plane);
  machineDesc_.weights[static_cast<std::size_t>(plane - 1)].push_back({mass, degrees});
  if (machine_) machine_->InstallWeight(plane, mass, degrees);
}

void SimulatedMachine::RemoveWeights(int plane) {
  std::lock_guard lock(mutex_);
  if (plane >= 1 && static_cast<std::size_t>(plane) <= machineDesc_.weights.size())
    machineDesc_.weights[static_cast<std::size_t>(plane - 1)].clear();
  if (machine_) machine_->RemoveWeights(plane);
}

void SimulatedMachine::RemoveAllWeights() {
  std::lock_guard lock(mutex_);
  for (auto& w : machineDesc_.weights) w.clear();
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
  return sim::Rotorsim(machineDesc_, wiring_).Response1x(sensor);
}

std::vector<sim::Vec> TrialWeightsOf(const Model& m, int plane) {
  std::vector<sim::Vec> out;
  if (plane < 1 || plane > 8) return out;
  const auto& set = m.RunData.TrialWeights[plane];
  for (std::size_t i = 0; i < set.Weight.size(); ++i)
    if (set.Weight[i] != 0) out.push_back({set.Weight[i], set.Angle[i]});
  return out;
}

std::vector<sim::Vec> CorrectionsOf(const BalanceSolution& s, int plane) {
  if (!s.SolutionValid || plane < 1 || plane > 8) return {};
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

std::string WeightText(const sim::Vec& w) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f @ %.1f deg", w.amp, w.deg);
  return text;
}

}  // namespace orvella
