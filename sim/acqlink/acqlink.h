// acqlink: the simulated acquisition object library. It offers the objects
// of the maker's library as C++ classes: the system object with its device
// sets, device descriptors of the configured devices, devices with modules,
// channels and four further input/output lists, the scan list, acquisition
// and transfer settings, arming and the two reads.
//
// Configured devices live in an XML file of the library's own (see
// DeviceConfig); a device set lists them in file order as descriptors. The
// system object saves and loads its whole configuration (device sets with
// their opened devices) to and from a file of the caller's choice.
//
// A library error is thrown as acqlink::Error with the library's number.
// Every call passes through the environment's CallGate first, so a test can
// make any call fail with any number. Scans come from the environment's
// feed (a simulated machine) at the armed scan rate, on the environment's
// clock (real time, or faster for tests).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace acqlink {

// Device kinds.
constexpr long kTarvik90N = 1038;
constexpr long kSurgent20 = 4096;
constexpr long kSurgent20E = 32768;
constexpr long kPellix3 = 1054;
constexpr long kPellix5 = 1055;
constexpr long kLogger16 = 1071;  // a data logger: the library opens it, the program does not
// Real inputs offered as 8-channel analysers: an ALSA capture PCM, and a
// WAV recording replayed.
constexpr long kAudioInterface = 2001;
constexpr long kRecording = 2002;
bool IsLiveKind(long kind);

// Module kinds.
constexpr long kModuleSx3 = 1114140;
constexpr long kModuleSx7 = 1114147;
constexpr long kModuleDirect = 65575;
constexpr long kModuleOwnInput = 1114144;  // device input whose channel is not acquired
constexpr long kModuleIgnored = 1;

// Library error numbers.
constexpr long kErrDeviceNotFound = 3001;
constexpr long kErrNotPrepared = 3002;
constexpr long kErrBadIndex = 3003;
constexpr long kErrNotSupported = 3004;
constexpr long kErrNotArmed = 3005;
constexpr long kErrFile = 3006;
constexpr long kErrBadValue = 3007;
constexpr long kErrNotOpen = 3008;
// Errors of the real inputs; their text says what the operator must change.
constexpr long kErrRateUnsupported = 3009;  // the interface's rate is too low
constexpr long kErrInputFailed = 3010;      // cannot open or read it, a recording ended
inline bool HasOperatorReason(long number) {
  return number == kErrRateUnsupported || number == kErrInputFailed;
}

struct Error : std::runtime_error {
  Error(long number, const std::string& what) : std::runtime_error(what), number(number) {}
  long number;
};

// Every call asks the gate first; a nonzero answer is thrown as that error.
class CallGate {
 public:
  virtual ~CallGate() = default;
  // call is "Class.Method", e.g. "Device.Open", "Channel.SelectRange".
  virtual long Check(std::string_view call) = 0;
};

// Fails named calls with a given number: after `skip` calls have passed,
// the next `times` calls fail (times < 0: every later call).
class ScriptedGate : public CallGate {
 public:
  void Fail(std::string call, long number, int skip = 0, int times = -1);
  long Check(std::string_view call) override;
  // How often a call was made (including failed ones).
  int Count(std::string_view call) const;

 private:
  struct Rule {
    std::string call;
    long number;
    int skip;
    int times;
  };
  std::vector<Rule> rules_;
  std::vector<std::pair<std::string, int>> counts_;
};

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual double Seconds() = 0;
};

// The steady clock, optionally running `speed` times faster.
class SteadyTime : public TimeSource {
 public:
  explicit SteadyTime(double speed = 1);
  double Seconds() override;

 private:
  double speed_;
  double origin_;
};

// Advances by a fixed step at every reading: deterministic and as fast as
// the caller polls.
class SteppingTime : public TimeSource {
 public:
  explicit SteppingTime(double step) : step_(step) {}
  double Seconds() override { return now_ += step_; }

 private:
  double step_;
  double now_ = 0;
};

// Fills 8 x scans volts (input 1's scans first) as the machine on the
// inputs runs at scanRate.
using BlockFeed = std::function<void(double scanRate, int scans, std::span<float> block)>;

struct ModuleConfig {
  long kind = kModuleDirect;
  int channels = 0;
};

// A device configured on this computer.
struct DeviceConfig {
  std::string name;
  long kind = kTarvik90N;             // kUnreadableKind when `stored` is set
  std::vector<ModuleConfig> modules;  // in module-position order
  // The device's XML as the file held it, when one of its values could not
  // be read (a kind "abc", a number too large): it is written back exactly
  // as it was (under its current name) and never offered as a device.
  std::string stored;
  // Audio interfaces: the capture PCM and how many of its inputs are
  // captured (0: two).
  std::string pcm = {};
  int inputs = 0;
  // Recordings: the WAV file, replayed once or in a loop.
  std::string file = {};
  bool loop = false;
  // Volts at digital full scale per input, input 1 first (missing: 1.0).
  std::vector<double> volts = {};
};
constexpr long kUnreadableKind = -1;
constexpr int kDefaultAudioInputs = 2;
// "1,0.5,2" and back: volts at full scale per input. Parsing fails unless
// every value is a finite number above 0 and there are at most 8.
bool ParseVolts(const std::string& text, std::vector<double>& volts);
std::string VoltsText(const std::vector<double>& volts);

// The one rule for device names, in the file and on the command line.
constexpr const char* kDeviceNameRule =
    "a device name is 1 to 64 characters without tabs or line breaks";
bool IsValidDeviceName(const std::string& name);

// The module layout a device kind ships with; for the Surgent kinds eight
// own inputs (positions 1..8) and `expansions` modules of expansionKind.
std::vector<ModuleConfig> StandardModules(long kind, long expansionKind = kModuleSx7,
                                          int expansions = 1);
// Short names of the kinds for the configuration utility ("90n", "s20" …).
std::string KindName(long kind);
long KindFromName(const std::string& name);  // -1 when unknown
// The configuration a new user starts with: one demo analyser.
std::vector<DeviceConfig> DefaultDevices();
constexpr const char* kDemoDeviceName = "Demo Analyzer";
// $XDG_DATA_HOME/acqlink/devices.xml (default ~/.local/share/acqlink/…).
std::string DefaultDevicesPath();
// The configured devices; the default set when the file does not exist.
// Throws Error(kErrFile) with a one-line reason when the file cannot be read
// or parsed, or holds a name that breaks kDeviceNameRule.
std::vector<DeviceConfig> ReadDevices(const std::string& path);
// Replaces the file as a whole (a temporary file renamed over it, with the
// old file's permissions). Refuses a file the user may not write, and never
// leaves the temporary file behind: Error(kErrFile) "Unable to save PATH:
// reason".
void WriteDevices(const std::string& path, const std::vector<DeviceConfig>& devices);
// The input ranges (volts full scale) of a channel of a module kind on a
// device kind, in the order the instruments list them.
std::vector<double> RangesOf(long deviceKind, long moduleKind);

class CaptureStream;

struct Environment {
  std::string devicesPath = DefaultDevicesPath();
  std::shared_ptr<TimeSource> time;  // null: real time
  BlockFeed feed;                    // null: the library's demo machine
  std::shared_ptr<CallGate> gate;    // null: nothing fails
  // Opens an audio interface's capture (null: ALSA). Tests put a stream of
  // their own here.
  std::function<std::unique_ptr<CaptureStream>(const DeviceConfig&, int inputs,
                                               unsigned preferredRate)>
      openCapture;
  // Throws the gate's error for a call, if any.
  void Check(std::string_view call) const;
  double Now();
};

class LiveInput;
class System;
class DeviceSet;
class Device;
class Module;
class Channel;

class ScanList {
 public:
  explicit ScanList(std::shared_ptr<Environment> env) : env_(std::move(env)) {}
  long Count() const;
  std::shared_ptr<Channel> Item(long position) const;
  void Remove(long position);
  void Clear();
  bool Contains(const Channel& channel) const;

 private:
  friend class Channel;
  friend class DeviceSet;
  friend class TransferSettings;
  std::shared_ptr<Environment> env_;
  std::vector<std::shared_ptr<Channel>> channels_;
};

// Values set on a channel, readable for inspection.
struct ChannelSettings {
  std::string name, units;
  long range = 1;  // selected range, 1-based
  bool enabled = false;
  float scale = 1, offset = 0;
  // SX-3
  long sx3Mode = 0;
  float lowPassCorner = 0;
  long highPassSelection = -1;
  long sensorSupply = -1;
  // SX-7
  long coupling = -1;
  long sx7Mode = 0;
  long lowPassFilter = -1;
  bool supplyOn = false;
  bool overloadDetection = false;
  // direct input
  bool iepe = false;
  long couplingFlag = -1;
};

class Channel : public std::enable_shared_from_this<Channel> {
 public:
  Channel(std::shared_ptr<Environment> env, long moduleKind, long number, int input,
          std::vector<double> ranges);
  long Number() const;  // the channel's number on its device, 1-based
  std::string Name() const;
  void Name(const std::string& name);
  std::string Units() const;
  void Units(const std::string& units);
  long RangeCount() const;
  double Range(long index) const;  // full-scale volts, 1-based
  void SelectRange(long index);
  long SelectedRange() const;
  void Enabled(bool on);
  void Scale(float scale);
  void Offset(float offset);
  void AddToScanList(ScanList& list);
  // SX-3 modules.
  void Sx3Mode(long mode);
  void LowPassCorner(float hz);
  void HighPassSelection(long selection);
  void SensorSupply(long code);
  // SX-7 modules.
  void Coupling(long code);
  void Sx7Mode(long mode);
  void LowPassFilter(long index);
  void SensorSupplyOn(bool on);
  void OverloadDetection(bool on);
  // Direct-input modules.
  void Iepe(bool on);
  void CouplingFlag(long flag);

  const ChannelSettings& Settings() const { return settings_; }
  int Input() const { return input_; }  // acquired input 1.., 0 none
  // Full-scale volts of the selected range.
  double SelectedVolts() const;

 private:
  void Require(long moduleKind, std::string_view call) const;
  std::shared_ptr<Environment> env_;
  long moduleKind_;
  long number_;
  int input_;
  std::vector<double> ranges_;
  ChannelSettings settings_;
};

class Module {
 public:
  Module(std::shared_ptr<Environment> env, long kind) : env_(std::move(env)), kind_(kind) {}
  long Kind() const;
  long ChannelCount() const;
  std::shared_ptr<Channel> ChannelItem(long index) const;  // 1-based
  void OverloadLevel(float percent);                       // SX-7 only
  float OverloadLevelValue() const { return overload_; }

 private:
  friend class Device;
  std::shared_ptr<Environment> env_;
  long kind_;
  float overload_ = 0;
  std::vector<std::shared_ptr<Channel>> channels_;
};

// One of a device's further lists (inputs, outputs, counters, ports), or
// one of a device set's selection lists (clocks, triggers).
class ItemList {
 public:
  ItemList(std::shared_ptr<Environment> env, std::string name)
      : env_(std::move(env)), name_(std::move(name)) {}
  long Count() const;
  long Type(long index) const;  // 1-based
  void Clear();
  void Select(long index);  // 1-based
  long Selected() const { return selected_; }
  std::vector<long> types;

 private:
  std::shared_ptr<Environment> env_;
  std::string name_;
  long selected_ = 0;
};

struct DeviceDescriptor {
  std::string Name;
  long Kind = 0;
};

class Device : public std::enable_shared_from_this<Device> {
 public:
  Device(std::shared_ptr<Environment> env, std::weak_ptr<DeviceSet> owner, std::string name,
         long kind);
  std::string Name() const;
  void Name(const std::string& name);
  long Kind() const;
  void ConnectionName(const std::string& name);
  void ZeroSetting(long value);
  void Prepare();
  // Connects to the configured device named by the connection name (or the
  // device's name) of the same kind and takes its module layout.
  void Open();
  void Close();
  bool IsOpen() const { return open_; }

  long ModuleCount() const;
  std::shared_ptr<Module> ModuleItem(long index) const;  // 1-based
  void ClearModules();
  ItemList& Inputs() { return inputs_; }
  ItemList& Outputs() { return outputs_; }
  ItemList& Counters() { return counters_; }
  ItemList& Ports() { return ports_; }

  // The layout as configured (kind and channels per module).
  std::vector<ModuleConfig> Layout() const;
  void TakeLayout(const std::vector<ModuleConfig>& modules);
  std::string Connection() const { return connection_; }
  // The configured device this device was opened as.
  const DeviceConfig& Config() const { return config_; }

 private:
  friend class DeviceSet;
  friend class System;
  std::shared_ptr<Environment> env_;
  std::weak_ptr<DeviceSet> owner_;
  std::string name_;
  long kind_;
  std::string connection_;
  bool prepared_ = false;
  bool open_ = false;
  DeviceConfig config_;
  std::vector<std::shared_ptr<Module>> modules_;
  ItemList inputs_, outputs_, counters_, ports_;
};

class AcquisitionSettings {
 public:
  explicit AcquisitionSettings(std::shared_ptr<Environment> env)
      : env_(env), scanList_(std::make_shared<ScanList>(env)) {}
  float ScanRate() const;
  void ScanRate(float scansPerSecond);
  void ClockMode(long mode);  // the setting the program sets to 0
  long ScansPerBlock() const;
  void ScansPerBlock(long scans);
  std::shared_ptr<ScanList> Scans() const;

 private:
  friend class DeviceSet;
  friend class TransferSettings;
  std::shared_ptr<Environment> env_;
  float scanRate_ = 0;
  long clockMode_ = -1;
  long scansPerBlock_ = 0;
  std::shared_ptr<ScanList> scanList_;
};

struct TransferValues {
  long mode = -1;
  bool continuous = false, circular = false, interleaved = false;
  long firstScan = -1;
  long bufferScans = 0;
  bool fast = false;
  long notify = -1;
};

class TransferSettings {
 public:
  TransferSettings(std::shared_ptr<Environment> env, DeviceSet* owner)
      : env_(std::move(env)), owner_(owner) {}
  void Mode(long mode);
  void Continuous(bool on);
  void Circular(bool on);
  void Interleaved(bool on);
  void FirstScan(long scan);
  void BufferScans(long scans);
  void FastTransfer(bool on);
  void Notify(long scans);
  const TransferValues& Values() const { return values_; }

  // Acquired scans not yet read (at most the buffer size: older ones are
  // overwritten while nobody reads).
  long UnreadScans();
  // Copy the oldest `scans` unread scans, interleaved by scan in scan-list
  // order, into out; return the number of scans copied.
  long Read(long scans, std::span<float> out);
  long ReadFast(long scans, std::span<float> out);  // needs FastTransfer(true)
  int NormalReads() const { return normalReads_; }
  int FastReads() const { return fastReads_; }

 private:
  long Copy(long scans, std::span<float> out);
  std::shared_ptr<Environment> env_;
  DeviceSet* owner_;
  TransferValues values_;
  int normalReads_ = 0;
  int fastReads_ = 0;
};

class DeviceSet : public std::enable_shared_from_this<DeviceSet> {
 public:
  DeviceSet(std::shared_ptr<Environment> env, System* owner);
  ~DeviceSet();
  long Index() const;  // within the system object, 1-based; 0 once removed

  long DescriptorCount() const;
  DeviceDescriptor Descriptor(long position) const;  // 1-based
  // Reads the configured devices again (the descriptors follow a device
  // configured since the set was made).
  void ReadConfiguredDevices();
  // A device object for the configured device at a position.
  std::shared_ptr<Device> CreateDevice(long position);

  long OpenedCount() const;
  std::shared_ptr<Device> OpenedItem(long position) const;
  void RemoveOpened(long position);
  void ClearOpened();

  long AcquisitionState() const;  // 0 idle, 1 acquiring
  long ArmIndicator() const;      // 1 armed
  void Arm();
  void Disarm();

  AcquisitionSettings& Acquisition() { return acquisition_; }
  TransferSettings& Transfer() { return transfer_; }
  ItemList& Clocks() { return clocks_; }
  ItemList& Triggers() { return triggers_; }
  // Overruns of an armed audio interface so far (each one recovered).
  long Overruns() const;
  // Arm watches the tach's trigger on this scan-list position (1-based;
  // 0: none): a real input finds its crossings at the input's own rate,
  // before its scans are resampled.
  void TrackTach(long position, double volts, bool rising);
  // What the last read found in its scans: the tach's crossings (when a
  // real input tracked them) and, per scan-list position, the samples that
  // clipped (at the input's digital full scale, counted at the input's
  // rate, or at the channel's range).
  struct ReadMarks {
    bool tachTracked = false;
    std::vector<double> crossings;  // in scans from the read's first scan
    std::vector<long> clipped;      // by scan-list position - 1
  };
  const ReadMarks& LastReadMarks() const { return marks_; }
  // An armed real input: how many inputs it has (inputs above read 0 V)
  // and what it is ("the recording PATH"); 0 and "" otherwise.
  int LiveInputs() const;
  std::string LiveSource() const;

 private:
  friend class System;
  friend class Device;
  friend class TransferSettings;
  const DeviceConfig* Configured(const std::string& name, long kind) const;
  void NextFeedBlock();
  void Reread();

  std::shared_ptr<Environment> env_;
  System* owner_;
  std::vector<DeviceConfig> configured_;
  std::vector<std::shared_ptr<Device>> opened_;
  AcquisitionSettings acquisition_;
  TransferSettings transfer_;
  ItemList clocks_, triggers_;
  bool armed_ = false;
  double armedAt_ = 0;
  long long consumed_ = 0;  // scans read or overwritten since arming
  std::vector<float> feedBlock_;
  int feedScans_ = 0;
  int feedPos_ = 0;
  std::function<void(double, int, std::span<float>)> demo_;
  std::unique_ptr<LiveInput> live_;  // an armed audio interface or recording
  std::vector<float> liveScans_;
  long tachPosition_ = 0;
  double tachVolts_ = 0;
  bool tachRising_ = true;
  ReadMarks marks_;
};

class System {
 public:
  explicit System(std::shared_ptr<Environment> env = std::make_shared<Environment>());
  ~System();
  long DeviceSetCount() const;
  std::shared_ptr<DeviceSet> DeviceSetItem(long index) const;  // 1-based
  void RemoveDeviceSet(long index);
  void ClearDeviceSets();
  std::shared_ptr<DeviceSet> AddDeviceSet();
  void Close();

  // The whole configuration: every device set with its opened devices.
  void SaveConfiguration(const std::string& path);
  // Replaces the device sets by those of the file; the descriptors are the
  // devices configured now. Throws Error(kErrFile) when the file cannot be
  // read.
  void LoadConfiguration(const std::string& path);
  // Saves one device set (by index) as the configuration's only set.
  void saveAcq(const std::string& path, long index);

  const std::shared_ptr<Environment>& Env() const { return env_; }

 private:
  friend class DeviceSet;
  void Save(const std::string& path, const std::vector<std::shared_ptr<DeviceSet>>& sets);
  std::shared_ptr<Environment> env_;
  std::vector<std::shared_ptr<DeviceSet>> sets_;
};

}  // namespace acqlink
