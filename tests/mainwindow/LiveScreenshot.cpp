// Runs the main window with the program's own hardware paths on the
// default project in a data folder given on the command line, switches
// acquisition on, picks the first configured device when the selection
// window asks, waits for a full average and grabs the window to a PNG:
//   mainwindow_live_screenshot FOLDER OUT.png [HARDWARE]
// Prints whether the selection window was shown and whether the device
// configuration was remembered. Used under Xvfb; not a test.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "mainwindow/ui/Desktop.h"
#include "mainwindow/ui/frmMain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  orvella::RecordingOperator messages;
  orvella::DiskFileStore files;
  orvella::SystemClock clock;
  orvella::QtDesktop desktop;
  orvella::MainWindowServices services;
  services.messages = &messages;
  services.files = &files;
  services.clock = &clock;
  services.programFolder = argv[1];
  services.desktop = &desktop;
  auto* w = new orvella::frmMain(std::move(services));
  w->Form_Load();
  w->resize(1280, 860);
  w->show();

  int selectionShown = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* list = dialog->findChild<QListWidget*>();
    if (!list || list->count() == 0) return;
    ++selectionShown;
    list->setCurrentRow(0);
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "&Accept") b->click();
  });
  answer.start(200);

  auto& m = w->model();
  if (argc > 3) m.ProjectSetup.Analyzer.Hardware = std::atoi(argv[3]);
  w->mnuACQ_Click(1);
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 30000 &&
         !(m.Run().AvgCount() >= m.ProjectSetup.Analyzer.Averages && m.Run().AvgCount() > 0))
    app.processEvents(QEventLoop::AllEvents, 50);
  for (int i = 0; i < 20; ++i) app.processEvents(QEventLoop::AllEvents, 50);
  const bool saved = w->grab().save(argv[2]);
  std::printf("hardware %ld, averages %ld/%ld, rpm %.1f, selection shown %d\n",
              static_cast<long>(m.ProjectSetup.Analyzer.Hardware),
              static_cast<long>(m.Run().AvgCount()),
              static_cast<long>(m.ProjectSetup.Analyzer.Averages),
              static_cast<double>(m.Run().AvgRPM()), selectionShown);
  for (const auto& text : messages.messages) std::printf("message: %s\n", text.c_str());
  w->close();
  std::printf("remembered: %d\n", QFileInfo::exists(QString(argv[1]) + "/orvella.xml") ? 1 : 0);
  return saved ? 0 : 1;
}
