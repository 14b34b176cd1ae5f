// The acquisition-object path (Hardware 2..6) and its device discovery.
//
// DevicePath owns the acquisition library's system object and the open
// device set, and holds the program's scan list, ScanBuffer and the sensor
// supply wait (IcpChargeBlocks). At every start of acquisition SetupDevice
// connects a device (the open one, the remembered one, or one the operator
// picks in the selection window), sets up its modules and channels, the
// acquisition and the transfer, and arms it; ReadDeviceBlock then turns the
// library's scans into blocks. The open device survives the end of an
// acquisition; it is closed when the project or the hardware changes and at
// shutdown, with the remembered configuration (orvella.xml) kept up to date.
//
// The library throws acqlink::Error; no error leaves this class. SetupDevice
// returns a DeviceResult; the other operations tell their own failures (a
// message, the status line, or the log through DeviceEvents). The steps of
// the set-up (ConnectDevice and what it calls) return the path's status
// codes and leave the library errors they do not handle to SetupDevice.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/BlockSource.h"
#include "acquisition/core/DeviceResult.h"
#include "acquisition/core/DeviceSelection.h"
#include "acquisition/core/RunAndWait.h"
#include "model/Project.h"
#include "sim/acqlink/acqlink.h"

namespace orvella {

// Result codes of ConnectDevice and the operations it uses.
constexpr long kDeviceChannelMismatch = -7;
constexpr long kDeviceKindRefused = -11;
constexpr long kDeviceNotOpened = -13;
constexpr long kDeviceSelectionCancelled = -15;
constexpr long kDeviceSearchAgain = 32950;
constexpr long kDeviceSetupError = 21;

constexpr const char* kNotDetectedText =
    "The Hardware that matches your configuration setup was not detected";

// The SX-7 low-pass filter index for an analysis span F (Hz).
long Sx7FilterIndex(double analysisRate);

class DevicePath {
 public:
  DevicePath(Project& m, std::shared_ptr<acqlink::Environment> env, DeviceSelector& selector,
             CommandRunner& runner, DeviceEvents& events, AcquisitionHooks* hooks = nullptr);

  // The set-up at every start of acquisition. Done: ready and armed;
  // otherwise the status is -7, -11, -13 or -15 from ConnectDevice (the
  // device closed again), or 21 after a library error (the message shown,
  // the device set left open).
  DeviceResult SetupDevice();
  long SetupChannels();
  // One polling step: a block when N scans were waiting, Discarded while
  // the sensor supply settles, None otherwise. A library error shows
  // "Unable to Read Hardware Device" and ends the acquisition through
  // DeviceEvents::AcquisitionStopped.
  PollResult ReadDeviceBlock(std::span<float> raw);
  // What the library found in the last block read (its tach crossings at
  // a real input's rate, its clipped samples).
  const BlockNotes& Notes() const { return notes_; }
  // A device named by the operator (the command line's --device): the next
  // connection opens it through the selection, whatever device is open or
  // remembered. Empty: the open or remembered device, as before.
  void NameDevice(const std::string& name) { namedDevice_ = name; }
  // The device acquisition uses: the open one, else the one remembered in
  // orvella.xml; "" when the next start asks.
  std::string DeviceInUse();
  // Select Device...: closes the open device and shows the selection; the
  // device chosen is opened and remembered (orvella.xml). Returns 0, or the
  // status of the selection (-15 cancelled, -13 nothing opened), when the
  // remembered device stays as it was.
  long SelectDevice();
  // The teardown: disarm at the end of an acquisition; close every opened
  // device and start over with a fresh system object; at shutdown also
  // free ScanBuffer. Failures are logged; the teardown goes on past them.
  void StopDevice();
  void CloseDevices();
  void ReleaseDevice();

  // The discovery steps of SetupDevice, with the path's status codes. A
  // library error they do not handle themselves reaches SetupDevice.
  long ConnectDevice();
  long SelectAndOpenDevice(const std::shared_ptr<acqlink::DeviceSet>& set);
  long ReconnectLastDevice();
  bool SameDeviceLayout(acqlink::Device* remembered, acqlink::Device* candidate);
  void OpenDevice(acqlink::Device& device, const std::string& name);
  // Writes the whole configuration to DeviceConfigPath; a failure is shown
  // on the status line and logged.
  void SaveDeviceConfig();
  // After a change of Hardware: the remembered configuration becomes empty.
  void ForgetDeviceConfig();
  // Before a project is created or opened: saveAcq for the open set, then
  // CloseDevices.
  void SaveAcqAndClose();

  std::string DeviceConfigPath() const;
  acqlink::System* SystemObject() const { return system_.get(); }
  const std::shared_ptr<acqlink::DeviceSet>& OpenSet() const { return openSet_; }
  void SetHooks(AcquisitionHooks* hooks);
  DeviceEvents& Events() const { return events_; }
  // Whether the next set-up re-initialises the hardware and waits for the
  // sensor supplies: set at program start and after a changed supply or
  // high-pass setting, cleared by the set-up.
  void SetReinit(bool pending) { reinit_ = pending; }
  bool ReinitPending() const { return reinit_; }

  Single IcpChargeBlocks = 0;
  std::vector<Single> ScanBuffer;

 private:
  void CommonChannelSettings(acqlink::Channel& channel);
  void Sx3Settings(acqlink::Module& module);
  void Sx7Settings(acqlink::Module& module);
  void DirectSettings(acqlink::Module& module);
  // The remembered device opened under a name (every kind: name, connection
  // name, zero setting, preparation, open).
  void OpenRemembered(acqlink::Device& device, const std::string& name);
  // A candidate opened by its kind under its own name, without renaming.
  void OpenCandidate(acqlink::Device& device);
  void Status(const std::string& text);
  // Logs a failure (nothing when r is done).
  void Log(const DeviceResult& r) const;
  // Closes every opened device of a set and empties its lists: the one
  // teardown of opened devices, attempted step by step.
  DeviceResult CloseOpened(acqlink::DeviceSet& set);
  // "Unable to save the hardware configuration: ..." on the status line.
  void TellSaveFailure(const DeviceResult& r);
  // The program folder the device configuration lives in; false (and the
  // cause in the status line) when it cannot be created.
  bool CreateDataFolder();

  Project& m_;
  std::shared_ptr<acqlink::Environment> env_;
  DeviceSelector& selector_;
  CommandRunner& runner_;
  DeviceEvents& events_;
  AcquisitionHooks defaultHooks_;
  AcquisitionHooks* hooks_;
  std::shared_ptr<acqlink::System> system_;
  std::shared_ptr<acqlink::DeviceSet> openSet_;
  std::shared_ptr<acqlink::ScanList> scanList_;  // the program's scan list
  long r_ = 0;                                   // running channel number
  long scanWidth_ = 0;                           // scan-list length at set-up
  bool reinit_ = true;                           // as at program start
  BlockNotes notes_;
  std::string namedDevice_;
};

// The BlockSource of the acquisition-object path.
class DeviceBlockSource : public BlockSource {
 public:
  explicit DeviceBlockSource(DevicePath& path) : path_(path) {}
  DeviceResult Start(Project&) override { return path_.SetupDevice(); }
  PollResult Poll(Project&, std::span<float> raw) override { return path_.ReadDeviceBlock(raw); }
  void Stop(Project&) override { path_.StopDevice(); }
  const BlockNotes* Notes() const override { return &path_.Notes(); }

 private:
  DevicePath& path_;
};

}  // namespace orvella
