// orvella: the desktop program. Starts on the last project named in the
// recent-projects file, or on the default project in the per-user data
// folder.
#include <QApplication>

#include "mainwindow/core/SimulatedMachine.h"
#include "mainwindow/ui/Desktop.h"
#include "mainwindow/ui/frmMain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvella");
  orvella::MessageBoxOperator messages;
  orvella::DiskFileStore files;
  orvella::SystemClock clock;
  orvella::QtDesktop desktop;
  // The simulated machine behind the simulated analysers, for the whole run.
  orvella::SimulatedMachine machine;

  orvella::MainWindowServices services;
  services.messages = &messages;
  services.files = &files;
  services.clock = &clock;
  services.programFolder = orvella::DefaultProgramFolder();
  services.desktop = &desktop;
  services.machine = &machine;
  auto* window = new orvella::frmMain(std::move(services));
  window->setAttribute(Qt::WA_DeleteOnClose);
  messages.SetParent(window);
  window->Form_Load();
  window->show();
  return QApplication::exec();
}
