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
// Library errors are acqlink::Error exceptions; each operation handles them
// where the path says so.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AcquisitionCycle.h"
#include "BlockSource.h"
#include "DeviceSelection.h"
#include "ProjectModel.h"
#include "RunAndWait.h"
#include "acqlink.h"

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
  DevicePath(Model& m, std::shared_ptr<acqlink::Environment> env, DeviceSelector& selector,
             CommandRunner& runner, AcquisitionHooks* hooks = nullptr);

  // The set-up at every start of acquisition: 0 ready and armed; -7, -11,
  // -13, -15 from ConnectDevice; 21 after a library error.
  long SetupDevice();
  long SetupChannels();
  // One polling step: a block when N scans were waiting, Discarded while
  // the sensor supply settles, None otherwise.
  PollResult ReadDeviceBlock(std::span<float> raw);
  void StopDevice();
  void CloseDevices();
  void ReleaseDevice();

  long ConnectDevice();
  long SelectAndOpenDevice(const std::shared_ptr<acqlink::DeviceSet>& set);
  long ReconnectLastDevice();
  bool SameDeviceLayout(acqlink::Device* remembered, acqlink::Device* candidate);
  void OpenDevice(acqlink::Device& device, const std::string& name);
  // Writes the whole configuration to DeviceConfigPath; false on failure.
  bool SaveDeviceConfig();
  // After a change of Hardware: the remembered configuration becomes empty.
  void ForgetDeviceConfig();
  // Before a project is created or opened: saveAcq for the open set, then
  // CloseDevices.
  void SaveAcqAndClose();

  std::string DeviceConfigPath() const;
  acqlink::System* SystemObject() const { return system_.get(); }
  const std::shared_ptr<acqlink::DeviceSet>& OpenSet() const { return openSet_; }
  void SetHooks(AcquisitionHooks* hooks);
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
  // The program folder the device configuration lives in; false (and the
  // cause in the status line) when it cannot be created.
  bool CreateDataFolder();

  Model& m_;
  std::shared_ptr<acqlink::Environment> env_;
  DeviceSelector& selector_;
  CommandRunner& runner_;
  AcquisitionHooks defaultHooks_;
  AcquisitionHooks* hooks_;
  std::shared_ptr<acqlink::System> system_;
  std::shared_ptr<acqlink::DeviceSet> openSet_;
  std::shared_ptr<acqlink::ScanList> scanList_;  // the program's scan list
  long r_ = 0;                                   // running channel number
  long scanWidth_ = 0;                           // scan-list length at set-up
  bool reinit_ = true;                           // as at program start
};

// The BlockSource of the acquisition-object path.
class DeviceBlockSource : public BlockSource {
 public:
  explicit DeviceBlockSource(DevicePath& path) : path_(path) {}
  long Start(Model&) override { return path_.SetupDevice(); }
  // A library error while reading stops the acquisition with a message.
  PollResult Poll(Model& m, std::span<float> raw) override;
  void Stop(Model&) override { path_.StopDevice(); }

 private:
  DevicePath& path_;
};

}  // namespace orvella
