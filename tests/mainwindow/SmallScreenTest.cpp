// Every window of the program on a 1024 x 768 screen: each top-level and
// child window, shown as the program shows it, can be made small enough to
// fit the screen less the window manager's frame, and then every button it
// shows is inside it (a button in a scrolled area counts when the area is).
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include "auxiliary/ui/frmAbout.h"
#include "auxiliary/ui/frmDisplayPrefs.h"
#include "auxiliary/ui/frmReportView.h"
#include "config/ui/frmConfig.h"
#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/frmMain.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "tests/support/CountingCycle.h"
#include "tests/support/RecordingConfigHooks.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/RecordingReportLauncher.h"

using namespace orvella;

namespace {

// The screen less a window manager's borders and title bar.
const QSize kScreen(1024 - 2 * 5, 768 - 30 - 5);

bool InScrolledArea(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
    if (qobject_cast<const QScrollArea*>(p) != nullptr) return true;
  return false;
}

// The part of `w` left uncovered by the edges of its parents up to the
// window, in the window's coordinates.
QRect ShownPart(const QWidget* w, const QWidget* window) {
  QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
    shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  return shown & window->rect();
}

// Returns what does not fit, empty when everything does.
QStringList Misfits(const QString& name, QWidget* window) {
  QStringList misfits;
  QApplication::processEvents();
  const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
  if (least.width() > kScreen.width() || least.height() > kScreen.height())
    misfits
        << QString("%1 needs at least %2 x %3").arg(name).arg(least.width()).arg(least.height());
  window->resize(window->size().boundedTo(kScreen));
  QApplication::processEvents();
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->window() != window || !b->isVisibleTo(window) || InScrolledArea(b, window)) continue;
    const QRect whole(b->mapTo(window, QPoint(0, 0)), b->size());
    if (ShownPart(b, window) != whole)
      misfits << QString("%1: button \"%2\" (%3) is cut off").arg(name, b->text(), b->objectName());
  }
  for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
    if (area->window() != window || !area->isVisibleTo(window)) continue;
    if (ShownPart(area, window).isEmpty())
      misfits << QString("%1: a scrolled area is outside the window").arg(name);
  }
  return misfits;
}

}  // namespace

class SmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWindowFitsA1024By768Screen() {
    QTemporaryDir dir;
    RecordingOperator messages;
    DiskFileStore files;
    FixedClock clock(LocalTime{DateFromParts(2024, 3, 5, 10, 20, 30), 0});
    test::RecordingDesktop desktop;
    test::RecordingReportLauncher launcher;
    launcher.starts = false;
    MainWindowServices s;
    s.messages = &messages;
    s.files = &files;
    s.clock = &clock;
    s.programFolder = dir.filePath("data").toStdString();
    s.desktop = &desktop;
    s.runner = std::make_unique<test::CountingCycle>();
    s.hubServices.reportLauncher = &launcher;
    frmMain w(std::move(s));
    w.Form_Load();

    // Two planes with three sensors, the initial and both trial runs.
    auto& m = w.model();
    m.RunData.PlaneCount = 2;
    for (int ch = 2; ch <= 4; ++ch) m.ProjectSetup.Channels.ChannelType[ch] = kVelocity;
    UpdateDerivedFactors(m);
    for (int slot = 0; slot <= 2; ++slot) {
      auto& r = m.RunData.Results[slot];
      r.RPM = 1800;
      m.RunData.Stamps[slot].RPM = 1800;
      for (int ch = 2; ch <= 4; ++ch) {
        r.Amp1x[ch] = 0.4f + 0.05f * ch + (slot == ch - 1 ? 0.2f : 0.0f);
        r.Phase1x[ch] = 40.0f + 25.0f * ch + (slot == ch - 1 ? 50.0f : 0.0f);
      }
    }
    m.RunData.TrialWeights[1].Weight[0] = 12;
    m.RunData.TrialWeights[2].Weight[0] = 8;
    BuildOperationNames(m);
    w.FillOperationsList();
    w.SetupDisplay();
    w.setWindowState(Qt::WindowNoState);
    w.show();

    QStringList misfits = Misfits("main window", &w);
    auto& hub = static_cast<MainWindowHub&>(w.hub());
    const struct {
      int menu;
      ChildWindow window;
      const char* name;
    } children[] = {{5, ChildWindow::Picture, "picture"},
                    {6, ChildWindow::Comments, "comments"},
                    {8, ChildWindow::Projects, "browser"},
                    {4, ChildWindow::Toolkit, "toolkit"}};
    for (const auto& c : children) {
      w.mnuWindow_Click(c.menu);
      misfits << Misfits(c.name, hub.Window(c.window));
      w.mnuWindow_Click(c.menu);
    }
    w.GridOPS_Click(3);  // plane 2's trial weight
    misfits << Misfits("trial weights", hub.Window(ChildWindow::Weights));
    w.GridOPS_Click(5);  // the trial solution
    misfits << Misfits("solution", hub.Window(ChildWindow::Solution));
    w.GridOPS_Click(0);
    w.ShowSimulatedMachine();
    misfits << Misfits("simulator", w.childWindows().Window(ChildWindow::Simulator));

    // The dialogs, shown without their modal loops.
    {
      frmDisplayPrefs prefs(m, &w);
      prefs.show();
      misfits << Misfits("display preferences", &prefs);
    }
    {
      frmAbout about(m, &w);
      about.show();
      misfits << Misfits("about", &about);
    }
    {
      test::RecordingConfigHooks hooks;
      for (int tab : {0, 1}) {
        frmConfig config(m, hooks, &w, tab);
        config.show();
        misfits << Misfits(QString("configuration, tab %1").arg(tab), &config);
      }
    }
    {
      QFile report(dir.filePath("report.txt"));
      QVERIFY(report.open(QIODevice::WriteOnly));
      report.write(QByteArray("Balance Report\r\n").repeated(80));
      report.close();
      frmReportView view(report.fileName(), &w);
      view.show();
      misfits << Misfits("report window", &view);
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));
    w.close();
  }
};

QTEST_MAIN(SmallScreenTest)
#include "SmallScreenTest.moc"
