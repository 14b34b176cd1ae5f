// rotorsim: a simulated rotating machine with a once-per-revolution tach and
// up to seven vibration sensors, producing blocks of raw volts for the eight
// analyser channels.
//
// The 1x vibration of a sensor is runout + initial + the sum over planes and
// their installed weights of influence[plane] x (mass @ angle), in complex
// arithmetic; a phase is the lag of the 1x peak behind the tach reference,
// the convention of the acquisition cycle, so a correction computed from
// this machine cancels its unbalance. The tach reference is the instant the
// leading edge of a pulse passes the trigger level the cycle will see.
//
// Deterministic: the noise and the speed jitter come from the seed, and time
// advances by one block per NextBlock, however fast it is called.
#pragma once

#include <complex>
#include <cstdint>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace orvella {
class Project;
}

namespace orvella::sim {

// [amplitude, phase]: amplitude 0-to-peak in the sensor's unit (or mass for
// a weight), phase (angle) in degrees.
struct Vec {
  double amp = 0;
  double deg = 0;
};

struct TachSpec {
  double pulsesPerRev = 1;
  double pulseVolts = -5;  // level during a pulse; the tach rests at 0 V
  double widthRev = 0.05;  // pulse length, revolutions
  double edgeSamples = 6;  // edge ramp length in sample intervals; 0 a step
  double noiseVolts = 0;   // RMS
};

struct SensorSpec {
  int channel = 2;  // 1..8
  Vec initial;
  std::vector<Vec> influence;  // per plane 1..P, per unit of weight
  Vec runout;
  Vec second;  // 2x component
  double dcVolts = 0;
  double noise = 0;      // RMS, sensor unit
  double euPerVolt = 0;  // 0: the channel's EUPerVolt in the set-up
};

struct MachineSpec {
  double rpm = 1800;
  double rpmJitter = 0;  // RMS deviation of each block's speed, rpm
  std::uint64_t seed = 1;
  TachSpec tach;
  std::vector<SensorSpec> sensors;
  std::vector<std::vector<Vec>> weights;  // per plane 1..P: installed [mass, angle]
};

// Reads a machine description (JSON); throws std::invalid_argument with a
// one-line reason when it is malformed or out of range.
MachineSpec ParseMachine(const std::string& json);
std::string MachineToJson(const MachineSpec& machineDesc);

// What the machine is wired to: the analyser's rate and block size, the tach
// channel with its trigger, and each channel's units per volt.
struct AnalyserSetup {
  double sampleRate = 2560;
  int blockSize = 2048;
  int tachChannel = 1;
  double triggerVolts = -1;
  bool risingTrigger = false;
  std::vector<double> euPerVolt = std::vector<double>(8, 1.0);  // channels 1..8
};

// The analyser set-up of a project: its block geometry's sample rate, BlockSize, the
// tach channel's trigger and every channel's EUPerVolt.
AnalyserSetup AnalyserSetupOf(const Project& m);

class Rotorsim {
 public:
  Rotorsim(MachineSpec machineDesc, AnalyserSetup setup);

  // Values in one block: 8 x blockSize.
  std::size_t BlockValues() const { return 8 * static_cast<std::size_t>(setup_.blockSize); }
  double BlockSeconds() const { return setup_.blockSize / setup_.sampleRate; }
  // Writes the next block of volts, channel 1's samples first; channels
  // without a sensor or tach read 0 V. A span shorter than a block gets the
  // block's first values.
  void NextBlock(std::span<float> out);

  // Weights may be changed at any time, also from another thread while
  // blocks are produced; a change takes effect from the next block.
  void InstallWeight(int plane, double mass, double degrees);
  bool RemoveWeight(int plane, std::size_t index);
  void RemoveWeights(int plane);
  std::vector<Vec> Weights(int plane) const;
  int Planes() const;

  // The 1x vibration of sensor s (0-based) now: amplitude in its unit, phase
  // as a lag in degrees.
  Vec Response1x(std::size_t sensor) const;
  const MachineSpec& Description() const { return machineDesc_; }

 private:
  std::complex<double> Response(std::size_t sensor) const;

  MachineSpec machineDesc_;
  AnalyserSetup setup_;
  mutable std::mutex mutex_;
  std::mt19937_64 random_;
  double revs_ = 0;  // rotor position at the next sample, revolutions
};

}  // namespace orvella::sim
