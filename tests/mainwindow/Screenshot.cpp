// Grabs the main window on a project in a temporary data folder to a PNG:
//   mainwindow_screenshot OUT.png WIDTH HEIGHT [PLANES]
// Used to look at the layout under Xvfb; not a test.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/Desktop.h"
#include "mainwindow/ui/frmMain.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) return 2;
  QTemporaryDir dir;
  orvella::RecordingOperator messages;
  orvella::DiskFileStore files;
  orvella::SystemClock clock;
  orvella::QtDesktop desktop;
  orvella::MainWindowServices services;
  services.messages = &messages;
  services.files = &files;
  services.clock = &clock;
  services.programFolder = dir.path().toStdString();
  services.desktop = &desktop;
  orvella::frmMain w(std::move(services));
  w.Form_Load();
  auto& m = w.model();
  if (argc > 4) {
    m.RunData.PlaneCount = static_cast<orvella::Integer>(std::atoi(argv[4]));
    // One velocity sensor named for its channel on each further bearing.
    for (int ch = 3; ch <= 8 && ch <= 1 + m.RunData.PlaneCount; ++ch) {
      m.ProjectSetup.Channels.ChannelType[ch] = orvella::kVelocity;
      m.ProjectSetup.Channels.ChannelName[ch] = "Velocity " + std::to_string(ch);
      m.ProjectSetup.Channels.EUName[ch] = "ips";
    }
    orvella::UpdateDerivedFactors(m);
    orvella::BuildOperationNames(m);
  }
  for (int slot = 0; slot <= m.RunData.PlaneCount; ++slot) {
    m.RunData.Results[slot].RPM = 1800.0f - 2 * slot;
    for (int ch : orvella::ResponseChannels(m)) {
      m.RunData.Results[slot].Amp1x[ch] = 0.5f + 0.1f * slot;
      m.RunData.Results[slot].Phase1x[ch] = 40.0f + 30 * slot;
      m.RunData.Results[slot].Overall[ch] = 0.8f + 0.1f * slot;
    }
  }
  w.FillOperationsList();
  w.SetupDisplay();
  w.GridOPS_Click(2);
  w.setWindowState(Qt::WindowNoState);
  w.resize(std::atoi(argv[2]), std::atoi(argv[3]));
  w.show();
  app.processEvents();
  return w.grab().save(argv[1]) ? 0 : 1;
}
