// The simulated machine behind the simulated analyser libraries of this
// process: both the front-end library and the acquisition-object library
// are fed from the one machine held here, so the weights an operator
// installs on it show in every reading, whichever hardware path runs.
//
// The machine is fitted to the project at every start of acquisition: one
// sensor on each response channel and one balance plane per project plane;
// the installed weights are kept across refits and changes of sampling.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "BalanceCalcs.h"
#include "ProjectModel.h"
#include "Rotorsim.h"

namespace orvella {

class SimulatedMachine {
 public:
  SimulatedMachine();

  // Fills one block of 8 x blockSize volts (channel 1's samples first) as
  // the machine runs at sampleRate; thread-safe.
  void NextBlock(double sampleRate, int blockSize, std::span<float> out);
  // One sensor per response channel, one plane per project plane, the
  // project's tach trigger and units per volt.
  void FitProject(const Model& m);

  void InstallWeight(int plane, double mass, double degrees);
  void RemoveWeights(int plane);
  void RemoveAllWeights();
  std::vector<sim::Vec> Weights(int plane) const;
  int Planes() const;
  // The 1x vibration of sensor s (0-based) with the weights installed now.
  sim::Vec Response1x(std::size_t sensor) const;

 private:
  void Rebuild();

  mutable std::mutex mutex_;
  sim::MachineSpec machineDesc_;  // machineDesc_.weights: the weights installed now
  sim::AnalyserSetup wiring_;
  std::unique_ptr<sim::Rotorsim> machine_;
};

// The machine the libraries of this process share.
SimulatedMachine& SharedMachine();

// The trial weights of a plane (1-based) in the run data, as [mass, angle];
// entries with no mass are left out.
std::vector<sim::Vec> TrialWeightsOf(const Model& m, int plane);
// The weights a valid solution asks to add to a plane: the correction, or
// its two split parts where it was split; none for an invalid solution.
std::vector<sim::Vec> CorrectionsOf(const BalanceSolution& s, int plane);
// "12.50 @ 40.0 deg"
std::string WeightText(const sim::Vec& w);

}  // namespace orvella
