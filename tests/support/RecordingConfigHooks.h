// The main window's side of the configuration dialog, recorded for tests.
#pragma once

#include "config/core/ConfigSession.h"

namespace orvella::test {

class RecordingConfigHooks : public ConfigHooks {
 public:
  void ForgetDeviceConfig(Project& m) override {
    ++forgotten;
    hardwareSeen = m.ProjectSetup.Analyzer.Hardware;
  }
  void OpenHelp(int topic) override { helpTopic = topic; }

  int forgotten = 0;
  long hardwareSeen = -1;  // the Hardware when the device was forgotten
  int helpTopic = -1;
};

}  // namespace orvella::test
