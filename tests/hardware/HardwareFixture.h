// A bench for the hardware paths: a project model with a temporary program
// folder, the simulated acquisition library on a stepping clock with a
// scripted gate, a scripted selection window and a recording runner.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/DevicePath.h"
#include "acquisition/core/HardwarePaths.h"
#include "model/Units.h"
#include "sim/MachineFeed.h"
#include "sim/acqlink/acqlink.h"
#include "tests/support/RecordingAcquisitionHooks.h"
#include "tests/support/RecordingRunner.h"
#include "tests/support/TestSupport.h"

namespace orvella::testing {

// Records every status text and message in order; answers questions from a
// queue (No when it is empty).
class LoggingOperator : public Operator {
 public:
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    messages.push_back(text);
    icons.push_back(icon);
    log.push_back("message: " + text);
  }
  bool AskYesNo(const std::string& text, MessageIcon) override {
    questions.push_back(text);
    log.push_back("question: " + text);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void SetStatus(const std::string& text) override {
    if (statuses.empty() || statuses.back() != text) statuses.push_back(text);
    log.push_back(text);
  }
  std::vector<std::string> statuses, messages, questions, log;
  std::vector<MessageIcon> icons;
  std::deque<bool> answers;
};

using test::RecordingRunner;

// Answers the selection window with a function of the test (default: the
// device named `name`, else cancel).
class ScriptedSelector : public DeviceSelector {
 public:
  void ShowModal(DeviceSelection& s) override {
    ++shown;
    if (act) {
      act(s);
      return;
    }
    NamedDeviceSelector named(name);
    named.ShowModal(s);
  }
  std::string name;
  std::function<void(DeviceSelection&)> act;
  int shown = 0;
};

// The acquisition control's side of DeviceEvents: every report is recorded.
class RecordingEvents : public DeviceEvents {
 public:
  void AcquisitionStopped(const DeviceResult& why) override { stopped.push_back(why.text()); }
  void Logged(const DeviceResult& failure) override { log.push_back(failure.Describe()); }
  std::vector<std::string> stopped, log;
};

struct Bench {
  test::TempFolder folder{"orvella-hw-"};
  std::string dir = folder.path().string();
  LoggingOperator ui;
  test::RefusingFileStore files;
  FixedClock clock{{DateFromParts(2024, 5, 6, 7, 8, 9), 321}};
  Project m{ui, files, clock, dir + "/orvella"};
  RunState run;  // the run state the cycles under test report to
  std::shared_ptr<acqlink::ScriptedGate> gate = std::make_shared<acqlink::ScriptedGate>();
  std::shared_ptr<acqlink::Environment> env = MakeEnv();
  ScriptedSelector selector;
  RecordingRunner runner;
  test::RecordingAcquisitionHooks hooks;
  RecordingEvents events;
  std::unique_ptr<DevicePath> path =
      std::make_unique<DevicePath>(m, env, selector, runner, events, &hooks);

  explicit Bench(long hardware = 2) {
    m.AttachRunState(&run);
    SetProjectDefaults(m);
    SetHardware(hardware);
    run.Switch(true);
  }
  std::shared_ptr<acqlink::Environment> MakeEnv() {
    auto e = std::make_shared<acqlink::Environment>();
    e->devicesPath = dir + "/devices.xml";
    e->gate = gate;
    // Each reading of the clock advances by one block of the default set-up
    // or more: every poll finds a block, far faster than real time.
    e->time = std::make_shared<acqlink::SteppingTime>(0.9);
    return e;
  }

  void SetHardware(long hardware) {
    auto& a = m.ProjectSetup.Analyzer;
    a.Hardware = hardware;
    a.AnalysisRate = 1000;
    a.BlockSize = 2048;
    a.Averages = 5;
    auto& c = m.ProjectSetup.Channels;
    for (int ch = 1; ch <= kChannels; ++ch) {
      c.ChannelType[ch] = ch == 1 ? kTach : (ch == 2 ? kAcceleration : kUnused);
      c.EUPerVolt[ch] = 1;
      c.IepeOn[ch] = 0;
      c.Integration[ch] = 0;
      c.RangeIndex[ch] = 0;
      c.FullScaleVolts[ch] = 5;
      c.ChannelName[ch] = "Ch " + std::to_string(ch);
    }
    c.TriggerVolts[1] = -1;
    c.TriggerSlope[1] = 0;
    c.PulsesPerRev[1] = 1;
    CheckOneTach(m);
    UpdateDerivedFactors(m);
  }

  void Configure(const std::vector<acqlink::DeviceConfig>& devices) {
    acqlink::WriteDevices(env->devicesPath, devices);
  }

  // The device that serves a hardware row, configured under a name.
  static acqlink::DeviceConfig DeviceFor(long hardware, const std::string& name = "Rig") {
    switch (hardware) {
      case 3:
        return {name, acqlink::kSurgent20, acqlink::StandardModules(acqlink::kSurgent20), {}};
      case 4:
        return {name,
                acqlink::kSurgent20E,
                acqlink::StandardModules(acqlink::kSurgent20E, acqlink::kModuleSx3, 2),
                {}};
      case 5:
        return {name, acqlink::kPellix3, acqlink::StandardModules(acqlink::kPellix3), {}};
      case 6:
        return {name, acqlink::kPellix5, acqlink::StandardModules(acqlink::kPellix5), {}};
      default:
        return {name, acqlink::kTarvik90N, acqlink::StandardModules(acqlink::kTarvik90N), {}};
    }
  }

  // A fresh program run on the same folders (the remembered file stays).
  void Restart() {
    path = std::make_unique<DevicePath>(m, env, selector, runner, events, &hooks);
    ui.statuses.clear();
    ui.messages.clear();
    ui.questions.clear();
  }

  acqlink::Device& OpenDevice() { return *path->OpenSet()->OpenedItem(1); }
};

}  // namespace orvella::testing
