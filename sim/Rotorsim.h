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

// A mode of the rotor as one sensor sees it: a second-order resonance at
// rpm with a damping ratio, driven by the rotating unbalance (a force
// growing with the speed squared). Its steady 1x adds
//   participation x U x (w / w_b)^2 / (1 - r^2 + 2 j damping r),  r = w / w_mode,
// to the sensor's response, U being the sensor's unbalance response
// (initial plus the weights' influence) and w_b the machine's "rpm".
struct ModeSpec {
  double rpm = 0;      // natural speed
  double damping = 0;  // ratio, above 0 and below 1
  Vec participation;   // [gain, phase]
};

// How the speed changes from the start: held at "rpm" (none), a run-up or
// coast-down from fromRpm to toRpm at rpmPerSecond, or a free coast-down
// from fromRpm decaying with a time constant until toRpm. The speed holds
// at toRpm once there.
struct SpeedProfile {
  enum class Kind { None, Ramp, Free } kind = Kind::None;
  double fromRpm = 0;
  double toRpm = 0;
  double rpmPerSecond = 0;  // Ramp
  double seconds = 0;       // Free: time constant

  // The speed t seconds after the start.
  double RpmAt(double t) const;
  // Seconds until the speed reaches toRpm.
  double Duration() const;
};

struct SensorSpec {
  int channel = 2;  // 1..8
  Vec initial;
  std::vector<Vec> influence;  // per plane 1..P, per unit of weight
  Vec runout;
  Vec second;  // 2x component
  double dcVolts = 0;
  double noise = 0;             // RMS, sensor unit
  double euPerVolt = 0;         // 0: the channel's EUPerVolt in the set-up
  std::vector<ModeSpec> modes;  // at most two
};

struct MachineSpec {
  double rpm = 1800;
  double rpmJitter = 0;  // RMS deviation of each block's speed, rpm
  std::uint64_t seed = 1;
  TachSpec tach;
  std::vector<SensorSpec> sensors;
  std::vector<std::vector<Vec>> weights;  // per plane 1..P: installed [mass, angle]
  SpeedProfile profile;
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

  // The 1x vibration of sensor s (0-based) now, its modes at their steady
  // state at the speed now: amplitude in its unit, phase as a lag in degrees.
  Vec Response1x(std::size_t sensor) const;
  const MachineSpec& Description() const { return machineDesc_; }
  // The speed now: the profile's at the time reached, or "rpm".
  double Rpm() const;

 private:
  std::complex<double> Response(std::size_t sensor) const;
  std::complex<double> Unbalance(std::size_t sensor) const;
  void NextProfiledBlock(std::span<float> out);

  // One mode's oscillator, stepped exactly over a sample with the force of
  // the sample interval's middle held (state transition of the hold).
  struct ModeState {
    double q = 0, v = 0;  // displacement (sensor unit) and its rate
    double p00 = 0, p01 = 0, p10 = 0, p11 = 0, g0 = 0, g1 = 0;  // transition and hold
    double wn2 = 0;  // natural frequency squared, (rad/s)^2
  };
  std::vector<std::vector<ModeState>> modes_;  // per sensor
  double seconds_ = 0;                         // time reached, profiled machines

  MachineSpec machineDesc_;
  AnalyserSetup setup_;
  mutable std::mutex mutex_;
  std::mt19937_64 random_;
  double revs_ = 0;  // rotor position at the next sample, revolutions
};

}  // namespace orvella::sim
