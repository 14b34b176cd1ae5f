// Draws the main window with each of its child windows and dialogs open, on
// a two-plane project whose runs are recorded, to PNG files:
//   mainwindow_children_screenshots FOLDER [WIDTH HEIGHT]
// Each picture is the main window with the child drawn where it stands on
// the screen. Used to look at the windows together; not a test.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "auxiliary/ui/frmAbout.h"
#include "auxiliary/ui/frmDisplayPrefs.h"
#include "config/ui/frmConfig.h"
#include "mainwindow/core/FileCommands.h"
#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/frmMain.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "tests/support/RecordingConfigHooks.h"
#include "tests/support/RecordingReportLauncher.h"
#include "weights/ui/ReportLauncher.h"

namespace {

using namespace orvella;

using NoLauncher = test::RecordingReportLauncher;

// Two planes, three velocity pickups, the initial and both trial runs.
void FillProject(frmMain& w) {
  // The project is filled directly in the model, with no acquisition.
  auto& m = w.model();
  m.RunData.PlaneCount = 2;
  auto& c = m.ProjectSetup.Channels;
  const char* names[] = {"Outboard Brg", "Inboard Brg", "Motor Brg"};
  // Channels 2 to 4 become the velocity pickups, and each is named from `names[ch - 2]`.
  for (int ch = 2; ch <= 4; ++ch) {
    c.ChannelType[ch] = kVelocity;
    c.ChannelName[ch] = names[ch - 2];
    c.EUName[ch] = "ips";
    c.Integration[ch] = 0;
  }
  // The derived factors are recomputed after the channel types change, before any results are
  // written.
  UpdateDerivedFactors(m);
  for (int slot = 0; slot <= 2; ++slot) {
    auto& r = m.RunData.Results[slot];
    // The speed falls by 2 RPM per slot: 1800, 1798, 1796.
    r.RPM = 1800.0f - 2 * slot;
    m.RunData.Stamps[slot].RPM = r.RPM;
    for (int ch = 2; ch <= 4; ++ch) {
      // Each trial slot raises its own channel, since `slot == ch - 1`. For example, slot 1 on
      // channel 2 gets amplitude 0.4 + 0.1 + 0.2 = 0.7 and phase 40 + 50 + 50 = 140. Channel 4 is
      // never raised.
      r.Amp1x[ch] = 0.4f + 0.05f * ch + (slot == ch - 1 ? 0.2f : 0.0f);
      r.Phase1x[ch] = 40.0f + 25.0f * ch + (slot == ch - 1 ? 50.0f : 0.0f);
      r.Overall[ch] = 0.9f + 0.1f * slot;
    }
  }
  m.RunData.TrialWeights[1].Weight[0] = 12;
  m.RunData.TrialWeights[2].Weight[0] = 8;
  m.RunData.TrialWeights[2].Angle[0] = 90;
  // A drawn machine for the picture window.
  QImage machine(480, 300, QImage::Format_RGB32);
  machine.fill(QColor(235, 240, 245));
  {
    QPainter p(&machine);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(90, 110, 140));
    p.drawRect(40, 110, 400, 60);
    p.setBrush(QColor(60, 70, 80));
    p.drawEllipse(QPoint(140, 140), 90, 90);
    p.drawEllipse(QPoint(340, 140), 90, 90);
  }
  // The picture is saved in the project's folder and recorded in the set-up.
  const std::string picture = FolderOfPath(m.ProjectPath) + "machine.png";
  machine.save(QString::fromStdString(picture));
  m.ProjectSetup.Analyzer.MachinePicture = picture;
  // Both project parts are written before the operation names, the operations list and the display
  // are rebuilt from the model.
  SaveProjectPart(m, 1);
  SaveProjectPart(m, 2);
  BuildOperationNames(m);
  w.FillOperationsList();
  w.SetupDisplay();
}

// The main window with `child` drawn at its place on the screen.
bool SaveTogether(frmMain& w, QWidget* child, const QString& file) {
  // Pending layout and paint events are handled first, so the grab shows the current state.
  QApplication::processEvents();
  QPixmap picture = w.grab();
  if (child != nullptr) {
    QPainter painter(&picture);
    // The child is a separate window, so its offset is taken from the difference of the two
    // windows' global origins.
    const QPoint at = child->mapToGlobal(QPoint(0, 0)) - w.mapToGlobal(QPoint(0, 0));
    painter.drawPixmap(at, child->grab());
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(at, child->size()).adjusted(-1, -1, 0, 0));
  }
  const bool ok = picture.save(file);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Without an output folder the program exits with 2.
  if (argc < 2) return 2;
  const QString out = argv[1];
  QDir().mkpath(out);
  // The size is taken only when both width and height are given. Otherwise the window is 1280 by
  // 800.
  const int width = argc > 3 ? std::atoi(argv[2]) : 1280;
  const int height = argc > 3 ? std::atoi(argv[3]) : 800;

  QTemporaryDir dir;
  RecordingOperator messages;
  DiskFileStore files;
  SystemClock clock;
  QtDesktop desktop;
  NoLauncher launcher;
  RecordingClipboard clipboard;
  MainWindowServices services;
  services.messages = &messages;
  services.files = &files;
  services.clock = &clock;
  services.programFolder = dir.path().toStdString();
  services.desktop = &desktop;
  services.hubServices.reportLauncher = &launcher;
  services.hubServices.clipboard = &clipboard;
  frmMain w(std::move(services));
  w.Form_Load();
  FillProject(w);
  // The window is taken out of any maximised state, so the `setGeometry` call takes effect.
  w.setWindowState(Qt::WindowNoState);
  w.setGeometry(0, 0, width, height);
  w.show();
  QApplication::processEvents();
  // The static cast to `MainWindowHub` gives access to `Window()`, which returns each open child.
  auto& hub = static_cast<MainWindowHub&>(w.hub());
  bool ok = SaveTogether(w, nullptr, out + "/main.png");

  const struct {
    int menu;
    ChildWindow window;
    const char* name;
  } windows[] = {{5, ChildWindow::Picture, "picture"},
                 {6, ChildWindow::Comments, "comments"},
                 {8, ChildWindow::Projects, "projects"},
                 {4, ChildWindow::Toolkit, "toolkit"}};
  for (const auto& c : windows) {
    w.mnuWindow_Click(c.menu);
    ok &= SaveTogether(w, hub.Window(c.window), out + "/" + c.name + ".png");
    // The second click on the same entry closes the window again, so each picture shows one child
    // only.
    w.mnuWindow_Click(c.menu);
  }

  w.GridOPS_Click(3);  // plane 2's trial weight
  ok &= SaveTogether(w, hub.Window(ChildWindow::Weights), out + "/weights.png");
  w.GridOPS_Click(5);  // the trial solution
  ok &= SaveTogether(w, hub.Window(ChildWindow::Solution), out + "/solution.png");
  // The operations list goes back to row 0 before the dialogs are drawn.
  w.GridOPS_Click(0);

  // The modal dialogs, shown without blocking.
  {
    // Each dialog lives in its own block, so it is destroyed before the next one is built.
    frmDisplayPrefs prefs(w.model(), &w);
    prefs.show();
    ok &= SaveTogether(w, &prefs, out + "/displayprefs.png");
  }
  {
    frmAbout about(w.model(), &w);
    about.show();
    ok &= SaveTogether(w, &about, out + "/about.png");
  }
  {
    test::RecordingConfigHooks hooks;
    frmConfig config(w.model(), hooks, &w);
    config.show();
    ok &= SaveTogether(w, &config, out + "/config.png");
  }
  for (const auto& text : messages.messages) std::printf("message: %s\n", text.c_str());
  w.close();
  // The exit code is 0 only if every picture was written.
  return ok ? 0 : 1;
}
