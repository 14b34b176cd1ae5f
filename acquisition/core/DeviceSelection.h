// The device selection window's state and rules (frmDevSel): the list of
// configured devices of supported kinds, the chosen name and kind, and what
// each button does. The Qt window shows this object; the command-line
// companion and the tests answer it directly. Its library calls never
// throw: the first library error is kept (Failure) and the list hides.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/core/DeviceKinds.h"
#include "acquisition/core/DeviceResult.h"
#include "acquisition/core/RunAndWait.h"
#include "sim/acqlink/AlsaCapture.h"
#include "sim/acqlink/acqlink.h"

namespace orvella {

struct DevSelTexts {
  static constexpr const char* kTitle = "Select Hardware From Configuration List";
  static constexpr const char* kSelectedDevice = "Selected Device:";
  static constexpr const char* kNone = "None";
  static constexpr const char* kAccept = "&Accept";
  static constexpr const char* kCancel = "&Cancel";
  static constexpr const char* kRefresh = "&Refresh";
  static constexpr const char* kConfig = "&Run Alk Configuration ";
  static constexpr const char* kWarning =
      "No configured hardware devices found.  Use Alk Configuration utility to add a "
      "configuration.";
  // The sound cards of this machine, which the window can add as analysers.
  static constexpr const char* kCaptureTitle = "Sound cards on this computer:";
  static constexpr const char* kAddCapture = "Add as A&nalyzer";
  static constexpr const char* kNoCapture = "No ALSA capture device found.";
};

class DeviceSelection {
 public:
  enum Result { kCancelled = 0, kAccepted = 1, kRunConfiguration = 2 };

  DeviceSelection(acqlink::System& system, CommandRunner& runner);
  ~DeviceSelection();
  DeviceSelection(const DeviceSelection&) = delete;
  DeviceSelection& operator=(const DeviceSelection&) = delete;

  // Load: the results reset, a device set of the window's own added to the
  // system object, the list filled.
  void Load();
  void FillDeviceList();
  // An entry of the list (0-based row) chosen.
  void SelectEntry(int row);
  void Accept();
  void Cancel();
  // Closes the window, runs the configuration utility and waits for it.
  // Its exit code is not used; UtilityRan is false when it could not be
  // run at all.
  void RunConfiguration();
  void Refresh() { FillDeviceList(); }
  // Drops the window's device set (the last one of the system object).
  DeviceResult Unload();
  // The first library error since Load (done when there was none).
  const DeviceResult& Failure() const { return failure_; }
  bool UtilityRan() const { return utilityRan_; }

  struct Entry {
    std::string name;
    long position = 0;  // in the device set's descriptor list
  };
  const std::vector<Entry>& Entries() const { return entries_; }
  bool ListVisible() const { return listVisible_; }
  int SelectedRow() const { return selectedRow_; }
  const std::string& SelectedLabel() const { return selectedLabel_; }
  bool AcceptEnabled() const { return acceptEnabled_; }

  // The ALSA capture devices of this machine; the window fills the list
  // when it opens and on Refresh (opening each device takes a moment, so
  // a selection answered without the window does not).
  void FillCaptureList();
  const std::vector<acqlink::CaptureDeviceInfo>& CaptureDevices() const { return capture_; }
  // Configures the capture device of a row (0-based) as an audio-interface
  // analyser named after it, lists it and selects it. Returns "" or the
  // reason it could not be added.
  std::string AddCaptureDevice(int row);
  // Lists the capture devices (default: ALSA's); tests put their own here.
  std::function<std::vector<acqlink::CaptureDeviceInfo>()> ListCapture =
      acqlink::ListCaptureDevices;

  int SelResult = kCancelled;
  std::string SelDeviceName;
  long SelDeviceKind = -1;

  // Hides the window (set by the window; the buttons call it).
  std::function<void()> Hide;

 private:
  acqlink::System& system_;
  CommandRunner& runner_;
  void Fail(DeviceResult r);
  std::shared_ptr<acqlink::DeviceSet> set_;
  bool loaded_ = false;
  DeviceResult failure_;
  bool utilityRan_ = true;
  std::vector<Entry> entries_;
  bool listVisible_ = false;
  int selectedRow_ = -1;
  std::string selectedLabel_ = DevSelTexts::kNone;
  bool acceptEnabled_ = false;
  std::vector<acqlink::CaptureDeviceInfo> capture_;
};

// Shows the selection window modally and returns when it has been hidden.
class DeviceSelector {
 public:
  virtual ~DeviceSelector() = default;
  virtual void ShowModal(DeviceSelection& selection) = 0;
};

// Answers the window without showing it: accepts the configured device of a
// given name, or cancels when the name is empty or not listed.
class NamedDeviceSelector : public DeviceSelector {
 public:
  explicit NamedDeviceSelector(std::string name = {}) : name(std::move(name)) {}
  void ShowModal(DeviceSelection& selection) override;
  std::string name;
  int shown = 0;
};

}  // namespace orvella
