// The simulated machine behind the simulated analyser libraries of this
// process: both the front-end library and the acquisition-object library
// are fed from the one machine held here, so the weights an operator
// installs on it show in every reading, whichever hardware path runs.
//
// The machine is fitted to the project at every start of acquisition: one
// sensor on each response channel and one balance plane per project plane;
// the installed weights are kept across refits and changes of sampling.
//
// The rotor carries an unbalance of its own in each plane (mass @ angle, in
// the same units as the weights installed on it); the initial vibration is
// the response to it, so the corrections a balance job finds come out at
// that mass, 180 degrees away. The rotor's displacement grows with the
// square of the speed, as the force of an unbalance does (a rotor on stiff
// supports), so a velocity pickup reads it with the cube and an
// accelerometer with the fourth power; at kReferenceRpm a sensor reads a
// quarter of its channel's range for an unbalance of 50 in one plane.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "model/Project.h"
#include "sim/Rotorsim.h"

namespace orvella {

class SimulatedMachine {
 public:
  SimulatedMachine();

  // Fills one block of 8 x blockSize volts (channel 1's samples first) as
  // the machine runs at sampleRate; thread-safe.
  void NextBlock(double sampleRate, int blockSize, std::span<float> out);
  // One sensor per response channel, one plane per project plane, the
  // project's tach trigger and units per volt.
  void FitProject(const Project& m);

  static constexpr double kReferenceRpm = 1800;
  static constexpr double kMinRpm = 60;
  static constexpr double kMaxRpm = 60000;

  // The running speed, kept within kMinRpm..kMaxRpm; takes effect from the
  // next block.
  void SetSpeed(double rpm);
  double Speed() const;
  // The rotor's own unbalance in a plane (1..7) as [mass, angle].
  void SetUnbalance(int plane, sim::Vec unbalance);
  sim::Vec Unbalance(int plane) const;

  void InstallWeight(int plane, double mass, double degrees);
  void RemoveWeights(int plane);
  void RemoveAllWeights();
  std::vector<sim::Vec> Weights(int plane) const;
  int Planes() const;
  // The 1x vibration of sensor s (0-based) with the weights installed now.
  sim::Vec Response1x(std::size_t sensor) const;

  // Called after every FitProject (every start of acquisition), on the
  // caller's thread; an empty function stops the calls.
  void SetFitListener(std::function<void()> listener);

  // The speed, unbalance and installed weights as JSON, and back; a state
  // that is not valid JSON of this form, or out of range, changes nothing
  // and returns false.
  std::string StateJson() const;
  bool RestoreState(const std::string& json);

 private:
  void Rebuild();
  void FitLocked(const Project& m);
  // The machine description from the fitted sensors, the speed, the
  // unbalance and the installed weights; the generator is rebuilt with the
  // next block.
  void Compose();

  mutable std::mutex mutex_;
  std::function<void()> fitListener_;
  bool fitted_ = false;
  std::vector<sim::SensorSpec> sensors_;  // as fitted, per unit of weight at kReferenceRpm
  std::vector<int> speedPowers_;          // per sensor: its reading grows with speed^n
  double rpm_ = kReferenceRpm;
  std::vector<sim::Vec> unbalance_;  // planes 1..7
  sim::MachineSpec machineDesc_;     // machineDesc_.weights: the weights installed now
  sim::AnalyserSetup wiring_;
  std::unique_ptr<sim::Rotorsim> machine_;
};

// The trial weights of a plane (1-based) in the run data, as [mass, angle];
// entries with no mass are left out.
std::vector<sim::Vec> TrialWeightsOf(const Project& m, int plane);
// The weights a valid solution asks to add to a plane: the correction, or
// its two split parts where it was split; none for an invalid solution.
std::vector<sim::Vec> CorrectionsOf(const BalanceSolution& s, int plane);
// Compares the trial weights installed on the machine with the keep flags
// for the run of the current step, or the run that follows a trial weight
// step or the trial solution: at trial run p the trial weight of plane p is
// on, those of earlier planes are on exactly when they are kept and those
// of later planes are off; at the trim run each plane's trial weight is on
// exactly when it is kept. A trial weight counts as on when every entered
// weight of its plane is installed (same mass and angle). Returns what
// disagrees, e.g. "Trial run 2: plane 1's trial weight is still on the
// machine, but it is marked to come off (Keep not ticked).", or an empty
// text when everything agrees or no run is concerned.
std::string TrialWeightCheck(const Project& m, const SimulatedMachine& machine);

// "12.50 @ 40.0 deg"
std::string WeightText(const sim::Vec& w);

}  // namespace orvella
