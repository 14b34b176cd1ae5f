/*
 * Connects the program to acquisition hardware through the acqlink library, then sets it up, reads
 * its blocks, stops it and closes it. SetupDevice calls ConnectDevice. ConnectDevice reuses the
 * open device set, or reconnects the device remembered in the configuration file
 * (ReconnectLastDevice), or runs the selection window (SelectAndOpenDevice) until it stops asking
 * to search again. It then numbers and configures the channels (SetupChannels), and SetupDevice
 * programs the scan rate and transfer buffer and arms the set. ReadDeviceBlock relies on the
 * scanWidth_ and ScanBuffer that SetupDevice left behind, and it counts down IcpChargeBlocks.
 * Library errors are caught into DeviceResult values and logged, and CloseDevices always leaves a
 * fresh, empty system object in system_.
 */
#include "acquisition/core/DevicePath.h"

#include <array>
#include <cmath>

#include "acquisition/core/DeviceKinds.h"
#include "acquisition/core/SignalFaults.h"
#include "acquisition/core/SignalProcessing.h"
#include "model/HardwareProfile.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella {

namespace {

// The module kinds SetupChannels configures; channels on modules of any other kind are not added
// to the scan list and get no settings.
constexpr long kSx3 = acqlink::kModuleSx3;
constexpr long kSx7 = acqlink::kModuleSx7;
constexpr long kDirect = acqlink::kModuleDirect;

// The library's number, and for the real inputs what the operator must
// change (a rate the interface cannot deliver, a recording that ended).
std::string ErrorText(const char* text, const DeviceResult& r) {
  // The library's error number is always appended; the result's own text follows after a blank
  // line only when the library marks that number as having an operator reason.
  std::string full = text + std::to_string(r.libraryError());
  if (acqlink::HasOperatorReason(r.libraryError())) full += "\n\n" + r.text();
  return full;
}

// A module channel beyond the eighth has no row in the channel table.
struct NoTableRow {};

// Runs library calls; an error they throw becomes a failed result.
template <typename F>
DeviceResult Guard(F&& f) {
  return Guarded<acqlink::Error>(std::forward<F>(f));
}

// The first failure of a sequence of steps that all run.
void Keep(DeviceResult& first, DeviceResult next) {
  // Only the first failure is kept: a success never replaces anything, and a later failure never
  // replaces an earlier one.
  if (first.ok() && !next.ok()) first = std::move(next);
}

// The text of a status code of the set-up that shows no message.
std::string QuietStatusText(long status) {
  // A channel mismatch gives the same text ConnectDevice shows in its message; any other code is
  // quoted, so a status of 5 reads "connecting the device failed (5)".
  switch (status) {
    case kDeviceKindRefused:
      return "the chosen device is of a kind the program does not open";
    case kDeviceNotOpened:
      return "no device could be opened";
    case kDeviceSelectionCancelled:
      return "the device selection was cancelled";
    case kDeviceChannelMismatch:
      return kNotDetectedText;
    default:
      return "connecting the device failed (" + std::to_string(status) + ")";
  }
}

// The hourglass while an operation runs.
class BusyScope {
 public:
  // Busy is set on construction and cleared on destruction, so a return or a thrown library error
  // inside the scope also ends it.
  explicit BusyScope(AcquisitionHooks& hooks) : hooks_(hooks) { hooks_.SetBusy(true); }
  ~BusyScope() { hooks_.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  AcquisitionHooks& hooks_;
};

}  // namespace

// Returns the index of the first corner at or above the rate. For example, 750 gives 1000, which
// is index 6. A rate above 50000 matches no corner and falls back to index 0.
long Sx7FilterIndex(double analysisRate) {
  static constexpr std::array<double, 12> kCorners = {10,   20,   50,   100,   200,   500,
                                                      1000, 2000, 5000, 10000, 20000, 50000};
  for (std::size_t i = 0; i < kCorners.size(); ++i)
    if (kCorners[i] >= analysisRate) return static_cast<long>(i);
  return 0;
}

// A null hooks pointer is replaced by the built-in defaults, so hooks_ is never null, and a system
// object is created at once on the shared environment.
DevicePath::DevicePath(Project& m, std::shared_ptr<acqlink::Environment> env,
                       DeviceSelector& selector, CommandRunner& runner, DeviceEvents& events,
                       AcquisitionHooks* hooks)
    : m_(m),
      env_(std::move(env)),
      selector_(selector),
      runner_(runner),
      events_(events),
      hooks_(hooks != nullptr ? hooks : &defaultHooks_),
      system_(std::make_shared<acqlink::System>(env_)) {}

// Same rule as the constructor: null selects the default hooks.
void DevicePath::SetHooks(AcquisitionHooks* hooks) {
  hooks_ = hooks != nullptr ? hooks : &defaultHooks_;
}

std::string DevicePath::DeviceConfigPath() const {
  // The remembered device configuration. ConnectDevice and DeviceInUse read it, and
  // SaveDeviceConfig and SaveAcqAndClose write it.
  return m_.ProgramFolder + "/orvella.xml";
}

bool DevicePath::CreateDataFolder() {
  if (m_.files().CreateFolder(m_.ProgramFolder)) return true;
  // These saves run while a project changes or the program ends: the
  // status line tells the cause without stopping them.
  Status(FolderFailureText(m_.ProgramFolder, m_.files().WriteError()));
  return false;
}

void DevicePath::Status(const std::string& text) {
  // Repainting straight away lets the text show while the long library calls that follow are still
  // running.
  m_.ui().SetStatus(text);
  m_.ui().Repaint();
}

void DevicePath::Log(const DeviceResult& r) const {
  // Successes are dropped, so any guarded step can be wrapped in Log without a test of its own.
  if (!r.ok()) events_.Logged(r);
}

void DevicePath::TellSaveFailure(const DeviceResult& r) {
  // Nothing happens for a successful save; a failure goes both to the status line and to the log.
  if (r.ok()) return;
  Status("Unable to save the hardware configuration: " + r.text());
  Log(r);
}

// ---- set-up at every start -------------------------------------------------

DeviceResult DevicePath::SetupDevice() {
  const auto& a = m_.ProjectSetup.Analyzer;
  const auto g = GeometryOf(a);
  const long n = g.samples;
  const auto scanRate = static_cast<Single>(g.sampleRate);
  // x is blocks per second, with a floor of 2. For example, 2560 Hz with 1024 samples gives 2.5,
  // and 256 Hz gives 0.25, which is raised to 2.
  Single x = scanRate / static_cast<Single>(n);
  if (x < 2) x = 2;
  Single k = 1;
  const Single scanRateFloor = HardwareProfileOf(a.Hardware).bufferScanRateFloor;
  // k is the multiplier on the buffer size. It grows while the running product stays below the
  // profile's floor. With a floor of 1000 and a scan rate of 300: k=2 and v=600, then k=3 and
  // v=1800, so k=3.
  if (scanRateFloor > 0) {
    auto v = scanRate;
    while (v < scanRateFloor) {
      k = k + 1;
      v = k * v;
    }
  }
  // Holds ConnectDevice's result: a negative status code, or the channel count once the device is
  // connected.
  long connected = 0;
  Status("Looking for Hardware Device");
  const DeviceResult set = Guard([&] {
    connected = ConnectDevice();
    // A negative result leaves the hardware untouched; after the guard the devices are closed and
    // that status is returned.
    if (connected < 0) return;
    m_.ui().Repaint();
    // A set still armed or acquiring from an earlier start is disarmed before it is programmed
    // again.
    if (openSet_->AcquisitionState() != 0 || openSet_->ArmIndicator() == 1) {
      openSet_->Disarm();
      m_.ui().Repaint();
    }
    auto& acquisition = openSet_->Acquisition();
    acquisition.ScanRate(scanRate);
    acquisition.ClockMode(0);
    acquisition.ScansPerBlock(n);
    auto& transfer = openSet_->Transfer();
    transfer.Mode(0);
    transfer.Continuous(true);
    transfer.Circular(true);
    transfer.Interleaved(true);
    transfer.FirstScan(0);
    // Buffer scans are k times the rounded blocks per second times the block size. With x=2.5,
    // half-even rounding gives 2, so k=1 and n=1024 give 2048 scans; x=3.5 would round to 4.
    const double blocks = static_cast<double>(RoundHalfEven(x));
    transfer.BufferScans(RoundHalfEven(k * blocks * n));
    // This uses the same blocks-per-second ratio as ReadDeviceBlock, which reads with ReadFast
    // exactly when this flag is on. The floor of 2 never changes a test above 10.
    transfer.FastTransfer(x > 10);
    transfer.Notify(0);
    openSet_->Clocks().Select(1);
    openSet_->Triggers().Select(1);
    // The scan list's length is the number of interleaved values per scan. ScanBuffer holds n
    // scans of that width plus one spare element.
    scanWidth_ = acquisition.Scans()->Count();
    ScanBuffer.assign(static_cast<std::size_t>(scanWidth_ * n + 1), 0.0f);
    // A real input finds the tach's crossings at its own rate.
    const auto& c = m_.ProjectSetup.Channels;
    const int tach = m_.TachChannel;
    // The tach is tracked only when TachChannel names one of the program's channels.
    if (tach >= 1 && tach <= kChannels)
      openSet_->TrackTach(tach, c.TriggerVolts[tach], c.TriggerSlope[tach] == 1);
    openSet_->Arm();
  });
  if (!set.ok()) {
    // The device set stays open: the next start sets it up again.
    const std::string text = ErrorText("Unable to Setup Hardware Device,  Error = ", set);
    m_.ui().ShowMessage(text, MessageIcon::None);
    return DeviceResult::Failed(kDeviceSetupError, text, set.libraryError());
  }
  // At this point the guard succeeded but no device was connected, so what was opened is closed
  // and the connect status is returned with its quiet text.
  if (connected < 0) {
    CloseDevices();
    return DeviceResult::Failed(connected, QuietStatusText(connected));
  }
  // A recording or an interface with fewer inputs than the channels in use
  // would give those channels 0 V: a run of zeros. Refused at the start.
  const std::string missing = MissingInputsText(
      m_, openSet_->LiveInputs() > 0 ? openSet_->LiveInputs() : kChannels, openSet_->LiveSource());
  if (!missing.empty()) {
    // A failed disarm is only logged; the missing-inputs message is shown in any case.
    Log(Guard([&] { openSet_->Disarm(); }));
    m_.ui().ShowMessage(missing, MessageIcon::Exclamation);
    return DeviceResult::Failed(kDeviceSetupError, missing);
  }
  return DeviceResult::Done();
}

// Returns the scan-list size of the first device whose count differs from the hardware's channel
// count. Otherwise it returns r_, the number of channels that received common settings.
// ConnectDevice compares this value with the expected count.
long DevicePath::SetupChannels() {
  const auto& a = m_.ProjectSetup.Analyzer;
  const int nch = ChannelCountFor(a.Hardware);
  // CommonChannelSettings raises r_ once per channel, so it numbers the channels in the order the
  // modules are set up.
  r_ = 0;
  // The scan list is fetched once and kept until CloseDevices or ConnectDevice takes it away.
  if (!scanList_) scanList_ = openSet_->Acquisition().Scans();
  const long devices = openSet_->OpenedCount();
  for (long d = 1; d <= devices; ++d) {
    const auto device = openSet_->OpenedItem(d);
    const long modules = device->ModuleCount();
    long n = 0;
    for (long p = 1; p <= modules; ++p) {
      const auto module = device->ModuleItem(p);
      const long kind = module->Kind();
      // Ignored modules and modules with their own input are left out of the device's count, but
      // not out of the scan list.
      if (kind != acqlink::kModuleIgnored && kind != acqlink::kModuleOwnInput)
        n += module->ChannelCount();
    }
    for (long p = 1; p <= modules; ++p) {
      const auto module = device->ModuleItem(p);
      const long kind = module->Kind();
      if (kind == acqlink::kModuleIgnored) continue;
      if (kind != kSx3 && kind != kSx7 && kind != kDirect) continue;
      const long channels = module->ChannelCount();
      for (long c = 1; c <= channels; ++c) CommonChannelSettings(*module->ChannelItem(c));
      if (kind == kSx3) Sx3Settings(*module);
      if (kind == kSx7) Sx7Settings(*module);
      if (kind == kDirect) DirectSettings(*module);
    }
    if (n > 8) {
      // Removing from the highest position down to 9 keeps the lower positions in place: n=12
      // removes 12, 11, 10 and 9.
      for (long pos = n; pos >= 9; --pos) scanList_->Remove(pos);
      n = scanList_->Count();
    }
    if (n != nch) return n;
  }
  auto& ch = m_.ProjectSetup.Channels;
  // Only a start marked by reinit_, with at least one channel's IEPE supply on, waits for the
  // inputs to charge.
  if (reinit_) {
    bool supply = false;
    for (int c = 1; c <= nch; ++c) supply = supply || ch.IepeOn[c] == 1;
    if (supply) {
      const auto g = GeometryOf(a);
      const Single seconds = static_cast<Single>(g.samples) / static_cast<Single>(g.sampleRate);
      // Settling seconds divided by block seconds. With 1024 samples at 2048 Hz a block lasts 0.5
      // s, so HighPassOption 1 gives 10 blocks and any other option gives 110.
      IcpChargeBlocks = (a.HighPassOption == 1 ? 5.0f : 55.0f) / seconds;
      Status("Charging ICP Inputs... " + FormatPattern(IcpChargeBlocks, "####0"));
    }
  }
  // Cleared so that later starts skip the charging wait until reinit_ is set again.
  reinit_ = false;
  return r_;
}

void DevicePath::CommonChannelSettings(acqlink::Channel& channel) {
  r_ += 1;
  const long j = r_;
  auto& ch = m_.ProjectSetup.Channels;
  // Each setting is tried on its own and a failed one does not stop the
  // set-up, so the operator gets no message for it; the log keeps it.
  Log(Guard([&] {
    // The check keeps a channel from being added twice when the set-up runs again on the same
    // list.
    if (!scanList_->Contains(channel)) channel.AddToScanList(*scanList_);
  }));
  // A channel numbered beyond kChannels has no table row; it gets only the enabling, scale and
  // offset below.
  if (j <= kChannels) {
    const int row = static_cast<int>(j);
    Log(Guard([&] { channel.Name(Trim(ch.ChannelName[row].str())); }));
    Log(Guard([&] { channel.Units(Trim(ch.EUName[row])); }));
    Log(Guard([&] {
      // The table's range index starts at 0 and the library's at 1. For example, index 5 on a
      // channel with 4 ranges gives i=6, so range 1 is selected and the table is reset to 0.
      long i = ch.RangeIndex[row] + 1;
      if (i < 1 || i > channel.RangeCount()) {
        i = 1;
        ch.RangeIndex[row] = 0;
      }
      channel.SelectRange(i);
    }));
  }
  Log(Guard([&] {
    channel.Enabled(true);
    // With a scale of 1 and an offset of 0, the library's values pass through unchanged.
    channel.Scale(1.0f);
    channel.Offset(0.0f);
  }));
}

void DevicePath::Sx3Settings(acqlink::Module& module) {
  const auto& a = m_.ProjectSetup.Analyzer;
  const auto& ch = m_.ProjectSetup.Channels;
  // The first failure ends the loop, so earlier channels keep their settings. The module gets one
  // message, and only a library error is also logged.
  try {
    const long channels = module.ChannelCount();
    for (long i = 1; i <= channels; ++i) {
      if (i > kChannels) throw NoTableRow{};
      const int row = static_cast<int>(i);
      const auto channel = module.ChannelItem(i);
      channel->Sx3Mode(1);
      channel->LowPassCorner(static_cast<float>(a.AnalysisRate));
      // High-pass option 1 selects setting 0, and any other option selects 1; an IEPE channel gets
      // supply setting 2, otherwise 0.
      channel->HighPassSelection(a.HighPassOption == 1 ? 0 : 1);
      channel->SensorSupply(ch.IepeOn[row] == 1 ? 2 : 0);
    }
  } catch (const acqlink::Error& e) {
    Log(DeviceResult::LibraryError(e.number, e.what()));
    m_.ui().ShowMessage("Unable to setup ICP for SX-3 Module", MessageIcon::Information);
  } catch (const NoTableRow&) {
    m_.ui().ShowMessage("Unable to setup ICP for SX-3 Module", MessageIcon::Information);
  }
}

void DevicePath::Sx7Settings(acqlink::Module& module) {
  const auto& a = m_.ProjectSetup.Analyzer;
  const auto& ch = m_.ProjectSetup.Channels;
  try {
    // The overload level is set once for the module, before any channel.
    module.OverloadLevel(a.OverloadPercent);
    const long filter = Sx7FilterIndex(a.AnalysisRate);
    const long channels = module.ChannelCount();
    for (long i = 1; i <= channels; ++i) {
      if (i > kChannels) throw NoTableRow{};
      const int row = static_cast<int>(i);
      const auto channel = module.ChannelItem(i);
      // A table coupling of 2 is passed on as it is; otherwise the high-pass option chooses 1
      // (option 1) or 0.
      const long coupling = ch.Coupling[row] == 2 ? 2 : (a.HighPassOption == 1 ? 1 : 0);
      channel->Coupling(coupling);
      channel->Sx7Mode(2);
      channel->LowPassFilter(filter);
      channel->SensorSupplyOn(ch.IepeOn[row] == 1);
      // Overload detection is on only for used channels, and only when overload checking is on for
      // the analyser.
      channel->OverloadDetection(ch.ChannelType[row] != kUnused && a.OverloadOn != 0);
    }
  } catch (const acqlink::Error& e) {
    Log(DeviceResult::LibraryError(e.number, e.what()));
    m_.ui().ShowMessage("Unable to setup ICP for SX-7 Module", MessageIcon::Information);
  } catch (const NoTableRow&) {
    m_.ui().ShowMessage("Unable to setup ICP for SX-7 Module", MessageIcon::Information);
  }
}

void DevicePath::DirectSettings(acqlink::Module& module) {
  const auto& ch = m_.ProjectSetup.Channels;
  long number = 0;  // the library's number of the channel being set up
  try {
    const long channels = module.ChannelCount();
    for (long i = 1; i <= channels; ++i) {
      const auto channel = module.ChannelItem(i);
      // The number is read before the row check, so the message names the channel that had no row.
      // After a library error it names the last channel whose number was read, or 0.
      number = channel->Number();
      if (i > kChannels) throw NoTableRow{};
      const int row = static_cast<int>(i);
      channel->Iepe(ch.IepeOn[row] == 1);
      // Only a table coupling of 1 sets the flag; every other value clears it.
      channel->CouplingFlag(ch.Coupling[row] == 1 ? 1 : 0);
    }
  } catch (const acqlink::Error& e) {
    Log(DeviceResult::LibraryError(e.number, e.what()));
    m_.ui().ShowMessage("Unable to setup ICP for channel: " + std::to_string(number),
                        MessageIcon::Information);
  } catch (const NoTableRow&) {
    m_.ui().ShowMessage("Unable to setup ICP for channel: " + std::to_string(number),
                        MessageIcon::Information);
  }
}

// ---- blocks, stop, close ---------------------------------------------------

PollResult DevicePath::ReadDeviceBlock(std::span<float> raw) {
  const auto& a = m_.ProjectSetup.Analyzer;
  const int nch = ChannelCountFor(a.Hardware);
  const auto g = GeometryOf(a);
  const long n = g.samples;
  bool ready = false;
  const DeviceResult read = Guard([&] {
    auto& transfer = openSet_->Transfer();
    // With fewer unread scans than a block, ready stays false, and the poll returns None after a
    // repaint.
    if (transfer.UnreadScans() < n) return;
    const Single rate = static_cast<Single>(g.sampleRate) / static_cast<Single>(n);
    if (rate > 10)
      transfer.ReadFast(n, ScanBuffer);
    else
      transfer.Read(n, ScanBuffer);
    ready = true;
  });
  // A read error stops the acquisition: the message is shown, the stop event is raised, and Failed
  // is returned.
  if (!read.ok()) {
    const std::string text = ErrorText("Unable to Read Hardware Device,  Error = ", read);
    m_.ui().ShowMessage(text, MessageIcon::None);
    events_.AcquisitionStopped(read);
    return PollResult::Failed;
  }
  if (!ready) {
    m_.ui().Repaint();
    return PollResult::None;
  }
  // Scans are interleaved in scan-list order: channel c of the program is
  // the c-th acquired input. A channel beyond the scan list reads 0 V.
  const long width = scanWidth_;
  // This de-interleaves the scans. With a width of 8 and n=1024, scan 5 of channel 3 is
  // ScanBuffer[4*8+2]=34 and is stored at raw[2*1024+4]=2052.
  for (long s = 1; s <= n; ++s) {
    for (int c = 1; c <= nch; ++c) {
      const std::size_t at = static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(n) +
                             static_cast<std::size_t>(s - 1);
      // Positions beyond a shorter raw span are skipped.
      if (at >= raw.size()) continue;
      raw[at] = c <= width ? ScanBuffer[static_cast<std::size_t>((s - 1) * width + (c - 1))] : 0.0f;
    }
  }
  // What the library found at the input's rate travels with the block.
  const auto& marks = openSet_->LastReadMarks();
  notes_.tachTracked = marks.tachTracked;
  notes_.crossings = marks.crossings;
  notes_.clipped.fill(0);
  // The library's clip counts start at index 0 and the notes' at channel 1, so entry c-1 goes to
  // channel c.
  for (int c = 1; c <= nch && c <= static_cast<int>(marks.clipped.size()); ++c)
    notes_.clipped[static_cast<std::size_t>(c)] = marks.clipped[static_cast<std::size_t>(c - 1)];
  PollResult result = PollResult::Block;
  // Each block read while the count is positive is Discarded. A fractional count rounds the wait
  // up: 10.5 discards 11 blocks (10.5, 9.5, … 0.5).
  if (IcpChargeBlocks > 0) {
    hooks_->IcpCharging("Charging ICP Input Channels... " + FormatPattern(IcpChargeBlocks, "####0"),
                        true);
    IcpChargeBlocks = IcpChargeBlocks - 1;
    result = PollResult::Discarded;
  } else {
    hooks_->IcpCharging("", false);
  }
  m_.ui().Repaint();
  return result;
}

void DevicePath::StopDevice() {
  // With no open set there is nothing to disarm.
  if (!openSet_) return;
  // A set that could not be disarmed is disarmed again by the next set-up
  // (it checks the arm indicator) or dropped by the next close.
  Log(Guard([&] { openSet_->Disarm(); }));
  m_.ui().Repaint();
}

DeviceResult DevicePath::CloseOpened(acqlink::DeviceSet& set) {
  DeviceResult first;
  long opened = 0;
  // Each step is guarded on its own, so a failed close still clears the lists, and the first
  // failure is what the caller gets.
  Keep(first, Guard([&] { opened = set.OpenedCount(); }));
  for (long d = 1; d <= opened; ++d) {
    std::shared_ptr<acqlink::Device> device;
    Keep(first, Guard([&] { device = set.OpenedItem(d); }));
    // A null device means reading that opened item failed; its close steps are skipped.
    if (!device) continue;
    Keep(first, Guard([&] { device->Close(); }));
    Keep(first, Guard([&] { device->ClearModules(); }));
    Keep(first, Guard([&] { device->Inputs().Clear(); }));
    Keep(first, Guard([&] { device->Outputs().Clear(); }));
    Keep(first, Guard([&] { device->Counters().Clear(); }));
    Keep(first, Guard([&] { device->Ports().Clear(); }));
  }
  Keep(first, Guard([&] { set.ClearOpened(); }));
  return first;
}

void DevicePath::CloseDevices() {
  // With no system object there is nothing to close; one is only created.
  if (!system_) {
    system_ = std::make_shared<acqlink::System>(env_);
    return;
  }
  // Every step is tried whatever the ones before reported, and the program
  // goes on with a fresh, empty system object in any case.
  DeviceResult first;
  if (scanList_) {
    // The member is emptied before Clear runs, so it is null even when Clear throws.
    auto list = std::move(scanList_);
    Keep(first, Guard([&] { list->Clear(); }));
  }
  long sets = 0;
  Keep(first, Guard([&] { sets = system_->DeviceSetCount(); }));
  for (long s = 1; s <= sets; ++s) {
    std::shared_ptr<acqlink::DeviceSet> set;
    Keep(first, Guard([&] { set = system_->DeviceSetItem(s); }));
    if (set) Keep(first, CloseOpened(*set));
  }
  // The open set is dropped whether or not the sets closed cleanly.
  openSet_.reset();
  Keep(first, Guard([&] { system_->ClearDeviceSets(); }));
  Keep(first, Guard([&] { system_->Close(); }));
  Log(first);
  scanList_.reset();
  system_ = std::make_shared<acqlink::System>(env_);
}

void DevicePath::ReleaseDevice() {
  // This frees the buffer's memory; SetupDevice sizes it again at the next start.
  ScanBuffer.clear();
  ScanBuffer.shrink_to_fit();
  CloseDevices();
}

// ---- discovery ---------------------------------------------------------------

long DevicePath::ConnectDevice() {
  BusyScope busy(*hooks_);
  const int expected = ChannelCountFor(m_.ProjectSetup.Analyzer.Hardware);
  long result = 0;
  // An operator-named device that differs from the open one closes everything. A failed name read
  // leaves open empty, which also differs, so the devices close in that case too.
  if (openSet_ && !namedDevice_.empty()) {
    // A device named by the operator replaces another one that is open.
    std::string open;
    (void)Guard(
        [&] { open = openSet_->OpenedCount() >= 1 ? openSet_->OpenedItem(1)->Name() : ""; });
    if (open != namedDevice_) CloseDevices();
  }
  if (!openSet_) {
    // Closing first means the configuration is loaded into a fresh system object.
    CloseDevices();
    bool remembered = false;
    const std::string path = DeviceConfigPath();
    // A device named by the operator wins over the remembered one: the
    // selection is asked for it.
    if (namedDevice_.empty() && m_.files().Exists(path)) {
      // An unreadable file is no remembered device: the selection window
      // follows, and the log keeps why.
      const DeviceResult loaded = Guard([&] { system_->LoadConfiguration(path); });
      Log(loaded);
      // Only a remembered set with exactly one opened device is reconnected; anything else goes to
      // the selection window.
      if (loaded.ok() && system_->DeviceSetCount() >= 1) {
        openSet_ = system_->DeviceSetItem(1);
        if (openSet_->OpenedCount() == 1) {
          result = ReconnectLastDevice();
          remembered = true;
        }
      }
    }
    if (!remembered) {
      // The selection returns kDeviceSearchAgain after the configuration utility was chosen, so
      // the window opens again on a new set.
      do {
        CloseDevices();
        openSet_ = system_->AddDeviceSet();
        result = SelectAndOpenDevice(openSet_);
      } while (result == kDeviceSearchAgain);
    }
    // The scan list is emptied so SetupChannels builds it again from the modules.
    if (scanList_) {
      auto list = std::move(scanList_);
      list->Clear();
    } else if (openSet_) {
      openSet_->Acquisition().Scans()->Clear();
    }
  }
  // Zero means a device is open, either reused or newly opened. Its channels are then set up, and
  // on success the result becomes the positive channel count that SetupDevice expects.
  if (result == 0) {
    Status("Connected to " + openSet_->OpenedItem(1)->Name());
    const long n = SetupChannels();
    if (n != expected) {
      m_.ui().ShowMessage(kNotDetectedText, MessageIcon::Information);
      result = kDeviceChannelMismatch;
      CloseDevices();
    } else {
      result = n;
    }
  }
  return result;
}

long DevicePath::SelectAndOpenDevice(const std::shared_ptr<acqlink::DeviceSet>& set) {
  BusyScope busy(*hooks_);
  // The result stays kDeviceNotOpened unless a branch below decides otherwise.
  long result = kDeviceNotOpened;
  bool decided = false;
  // A library error while opening ends the search quietly (-13 and the
  // status line) after closing what the set opened; the log keeps it.
  Log(Guard([&] {
    std::string name;
    long kind = -1;
    {
      // The selection is scoped, so it is unloaded before the set is queried.
      DeviceSelection selection(*system_, runner_);
      selection.Load();
      if (selection.Failure().ok()) {
        // Busy is cleared while the modal window waits for the operator and set again afterwards.
        hooks_->SetBusy(false);
        selector_.ShowModal(selection);
        hooks_->SetBusy(true);
      }
      const int chosen = selection.SelResult;
      name = selection.SelDeviceName;
      kind = selection.SelDeviceKind;
      Log(selection.Unload());
      // A list that could not be read ends the search (-13), whatever the
      // operator chose.
      Log(selection.Failure());
      if (!selection.Failure().ok()) return;
      if (chosen == DeviceSelection::kRunConfiguration && !selection.UtilityRan())
        m_.ui().ShowMessage("Unable to run the configuration utility " +
                                ConfigurationUtilityCommand().front() + ".",
                            MessageIcon::Exclamation);
      if (chosen == DeviceSelection::kCancelled) {
        result = kDeviceSelectionCancelled;
        decided = true;
        return;
      }
      if (chosen == DeviceSelection::kRunConfiguration) {
        result = kDeviceSearchAgain;
        decided = true;
        return;
      }
    }
    Status("Querying Hardware Device: " + name);
    long position = 0;
    // A device configured while the window was open (Add as Analyzer) is
    // not among the set's descriptors yet: the set reads them again.
    if (set) set->ReadConfiguredDevices();
    if (set) {
      const long count = set->DescriptorCount();
      for (long i = 1; i <= count && position == 0; ++i) {
        const auto d = set->Descriptor(i);
        // A descriptor must match both the chosen name and kind; the first match wins.
        if (d.Name == name && d.Kind == kind) position = i;
      }
    }
    if (position != 0) {
      const auto device = set->CreateDevice(position);
      result = 0;
      // A device of an unsupported kind is created but never opened, and the result is
      // kDeviceKindRefused.
      if (IsSupportedDeviceKind(kind))
        OpenDevice(*device, name);
      else
        result = kDeviceKindRefused;
      Status("Initializing Hardware");
      while (set->OpenedCount() >= 2) set->RemoveOpened(1);
      decided = true;
    }
  }));
  // An error thrown by OpenDevice leaves decided false, so the set is closed and kDeviceNotOpened
  // is returned.
  if (decided) return result;
  // Nothing opened: whatever the set opened is closed again.
  if (set) Log(CloseOpened(*set));
  return kDeviceNotOpened;
}

void DevicePath::OpenDevice(acqlink::Device& device, const std::string& name) {
  const long kind = device.Kind();
  // Only kinds with the named opening sequence get the name, the connection name and the zero
  // setting.
  if (OpensWithName(kind)) {
    device.Name(name);
    device.ConnectionName(name);
    device.ZeroSetting(0);
  }
  device.Prepare();
  device.Open();
}

// Always uses the named sequence, whatever the kind, because the remembered device is renamed
// before it opens.
void DevicePath::OpenRemembered(acqlink::Device& device, const std::string& name) {
  device.Name(name);
  device.ConnectionName(name);
  device.ZeroSetting(0);
  device.Prepare();
  device.Open();
}

// Uses the device's own name as its connection name.
void DevicePath::OpenCandidate(acqlink::Device& device) {
  const long kind = device.Kind();
  if (OpensWithName(kind)) {
    device.ConnectionName(device.Name());
    device.ZeroSetting(0);
  }
  device.Prepare();
  device.Open();
}

long DevicePath::ReconnectLastDevice() {
  std::shared_ptr<acqlink::DeviceSet> trial;
  // Drops the trial set from the system by its index, at most once.
  auto removeTrial = [&] {
    if (!trial) return;
    const long index = trial->Index();
    trial.reset();
    if (index > 0) system_->RemoveDeviceSet(index);
  };
  long result = kDeviceNotOpened;
  const DeviceResult searched = Guard([&] {
    trial = system_->AddDeviceSet();
    Status("Scanning Hardware");
    // Pass 1 needs the same kind and name and reconnects without asking. Pass 2 needs only the
    // same kind and asks the operator.
    for (int pass = 1; pass <= 2; ++pass) {
      const long descriptors = openSet_->DescriptorCount();
      for (long i = 1; i <= descriptors; ++i) {
        const auto descriptor = openSet_->Descriptor(i);
        const long opened = openSet_->OpenedCount();
        for (long j = 1; j <= opened; ++j) {
          const auto remembered = openSet_->OpenedItem(j);
          if (remembered->Kind() != descriptor.Kind) continue;
          if (pass == 1 && remembered->Name() != descriptor.Name) continue;
          auto candidate = trial->CreateDevice(i);
          // A candidate that fails to open is compared as it is; the
          // layout test then tells whether it can stand in.
          Log(Guard([&] { OpenCandidate(*candidate); }));
          // The candidate is only compared. Afterwards the trial set's opened list is cleared, so
          // each comparison starts empty.
          const bool same = SameDeviceLayout(remembered.get(), candidate.get());
          candidate.reset();
          trial->ClearOpened();
          if (!same) continue;
          if (pass == 1) {
            Status("Initializing Hardware");
            // The remembered device itself is opened, not the candidate.
            OpenRemembered(*remembered, remembered->Name());
            removeTrial();
            result = 0;
            return;
          }
          const std::string name = trial->Descriptor(i).Name;
          const std::string question =
              "The Hardware device used in your last monitoring session could not be found.\n\n"
              "However, a device matching the same configuration was found.  Do you want to\n"
              "use the hardware configuration named: " +
              name;
          if (m_.ui().AskYesNo(question, MessageIcon::Question)) {
            m_.ui().Repaint();
            OpenRemembered(*remembered, name);
            removeTrial();
            result = 0;
            return;
          }
        }
      }
    }
    // With no match, the operator is told and the selection loop runs as it does in ConnectDevice.
    removeTrial();
    m_.ui().ShowMessage(kNotDetectedText, MessageIcon::Information);
    long r = 0;
    do {
      CloseDevices();
      openSet_ = system_->AddDeviceSet();
      r = SelectAndOpenDevice(openSet_);
    } while (r == kDeviceSearchAgain);
    // This succeeds only when the selection opened a device.
    result = r == 0 && openSet_->OpenedCount() >= 1 ? 0 : kDeviceNotOpened;
  });
  if (searched.ok()) return result;
  // The search failed: -13, quietly apart from the log.
  Log(searched);
  // The trial set is removed even after a thrown error, and a failure to remove it is only logged.
  Log(Guard(removeTrial));
  return kDeviceNotOpened;
}

bool DevicePath::SameDeviceLayout(acqlink::Device* a, acqlink::Device* b) {
  if (a == nullptr || b == nullptr) return false;
  // A device the library cannot describe does not have the same layout.
  try {
    const long kindA = a->Kind();
    const long kindB = b->Kind();
    if (kindA != kindB) return false;
    // Kinds flagged as a layout family match on kind alone.
    if (const auto* k = FindDeviceKind(kindA); k != nullptr && k->sameLayoutByKind) return true;
    // A kind that belongs to a hardware is the same layout only for that
    // hardware, with the expansion modules it is named after.
    const auto& profile = HardwareProfileOf(m_.ProjectSetup.Analyzer.Hardware);
    // A hardware's own kind must be one the profile accepts. When the profile names an expansion
    // module kind, every module of b from position 9 up to a's module count must be of that kind.
    if (IsHardwareDeviceKind(kindA)) {
      if (!profile.AcceptsDeviceKind(kindA)) return false;
      if (profile.expansionModuleKind != 0) {
        const long modules = a->ModuleCount();
        for (long p = 9; p <= modules; ++p)
          if (b->ModuleItem(p)->Kind() != profile.expansionModuleKind) return false;
      }
    }
    // Otherwise the module count, each module's kind and the input and output type lists must all
    // match pairwise.
    const long modules = a->ModuleCount();
    if (modules != b->ModuleCount()) return false;
    for (long p = 1; p <= modules; ++p)
      if (a->ModuleItem(p)->Kind() != b->ModuleItem(p)->Kind()) return false;
    for (auto list : {&acqlink::Device::Inputs, &acqlink::Device::Outputs}) {
      auto& la = (a->*list)();
      auto& lb = (b->*list)();
      const long count = la.Count();
      if (count != lb.Count()) return false;
      for (long p = 1; p <= count; ++p)
        if (la.Type(p) != lb.Type(p)) return false;
    }
    return true;
  } catch (const acqlink::Error&) {
    return false;
  }
}

// Gives the first opened device's name in the open set, or else in the remembered file. The result
// is empty when there is none or a read fails.
std::string DevicePath::DeviceInUse() {
  std::string name;
  const auto firstOpened = [&](acqlink::DeviceSet& set) {
    if (set.OpenedCount() >= 1) name = set.OpenedItem(1)->Name();
  };
  if (openSet_) {
    (void)Guard([&] { firstOpened(*openSet_); });
    return name;
  }
  const std::string path = DeviceConfigPath();
  if (!m_.files().Exists(path)) return {};
  // Read in a system object of its own: the program's stays as it is.
  (void)Guard([&] {
    acqlink::System remembered(env_);
    remembered.LoadConfiguration(path);
    if (remembered.DeviceSetCount() >= 1) firstOpened(*remembered.DeviceSetItem(1));
  });
  return name;
}

// Always shows the selection window, without looking at the remembered device. On success it saves
// the configuration and names the device.
long DevicePath::SelectDevice() {
  long result = kDeviceNotOpened;
  const DeviceResult chosen = Guard([&] {
    do {
      CloseDevices();
      openSet_ = system_->AddDeviceSet();
      result = SelectAndOpenDevice(openSet_);
    } while (result == kDeviceSearchAgain);
  });
  Log(chosen);
  bool open = false;
  if (chosen.ok() && result == 0) (void)Guard([&] { open = openSet_->OpenedCount() >= 1; });
  if (!open) {
    CloseDevices();
    // A zero result with nothing opened becomes kDeviceNotOpened; any other status, such as a
    // cancellation, is returned as it is.
    return result == 0 ? kDeviceNotOpened : result;
  }
  SaveDeviceConfig();
  Status("Device chosen: " + DeviceInUse());
  return 0;
}

void DevicePath::SaveDeviceConfig() {
  if (!CreateDataFolder()) return;
  TellSaveFailure(Guard([&] { system_->SaveConfiguration(DeviceConfigPath()); }));
}

void DevicePath::ForgetDeviceConfig() {
  // Nothing is open and there is no file, so there is nothing to forget. Otherwise the fresh,
  // empty system is saved over the file.
  if (!openSet_ && !m_.files().Exists(DeviceConfigPath())) return;
  CloseDevices();
  SaveDeviceConfig();
}

void DevicePath::SaveAcqAndClose() {
  // The acquisition is saved only when a set is open and the folder exists; the devices are closed
  // in every case.
  if (openSet_ && system_ && CreateDataFolder())
    TellSaveFailure(Guard([&] { system_->saveAcq(DeviceConfigPath(), openSet_->Index()); }));
  CloseDevices();
}

}  // namespace orvella
