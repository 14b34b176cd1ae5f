// Copied into an installed bin folder and run there: prints, one a line, the
// document each way of asking for help opens — Help > Orvella Help in the
// main window, F1 in the toolkit the main window opens, and F1 in a toolkit
// on its own. Documents are recorded, never handed to a viewer. Operator
// messages go to stderr.
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cstdio>

#include "mainwindow/ui/frmMain.h"
#include "model/Units.h"
#include "tests/support/RecordingDesktop.h"
#include "toolkit/ui/HelpLauncher.h"
#include "toolkit/ui/frmToolkit.h"

using namespace orvella;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir data;
  RecordingOperator messages;
  DiskFileStore files;
  FixedClock clock{LocalTime{DateFromParts(2024, 1, 2, 3, 4, 5), 0}};
  test::RecordingDesktop desktop;

  MainWindowServices services;
  services.messages = &messages;
  services.files = &files;
  services.clock = &clock;
  services.programFolder = data.path().toStdString();
  services.desktop = &desktop;
  frmMain window(std::move(services));
  window.mnuHelp_Click(1);

  window.mnuWindow_Click(4);  // the toolkit
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* toolkit = qobject_cast<frmToolkit*>(top)) QApplication::sendEvent(toolkit, &f1);

  QStringList opened = desktop.opened;
  DocumentHelpLauncher own([&](const QString& path) {
    opened.push_back(path);
    return true;
  });
  own.OpenHelp(frmToolkit::kTabHelpContext[0]);

  for (const QString& path : opened) std::printf("%s\n", qPrintable(path));
  for (const auto& text : messages.messages) std::fprintf(stderr, "%s\n", text.c_str());
  return 0;
}
