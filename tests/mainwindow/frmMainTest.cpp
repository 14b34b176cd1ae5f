// The main window headless: the acquisition switch and its timers, the
// enabling rules, the operations list, the data grid's editor and the
// project commands, with recorded dialogs and a stepped fake cycle.
#include <QAction>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>

#include <unistd.h>

#include "auxiliary/ui/frmReportView.h"
#include "mainwindow/core/SimulatedMachine.h"
#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/DataGridView.h"
#include "mainwindow/ui/PlotArea.h"
#include "mainwindow/ui/SimulatedMachineWindow.h"
#include "mainwindow/ui/frmMain.h"
#include "model/ProjectFiles.h"
#include "model/Records.h"
#include "model/Units.h"
#include "plots/ui/GraphView.h"
#include "plots/ui/LivePlots.h"
#include "sim/acqlink/acqlink.h"
#include "tests/mainwindow/SteppedHardware.h"
#include "tests/support/CountingCycle.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/RecordingReportLauncher.h"
#include "tests/support/SteppedTimers.h"
#include "tests/support/TestSupport.h"
#include "weights/ui/ReportLauncher.h"

using namespace orvella;

namespace {

// A window hub for these tests whose solution step counts its calls and shows the Solution window
// without calling the base class, so a test can check whether the main window asked for a balance
// solution at all; solutionRowsAndTheMissingDataMessage expects no call while runs are missing
// data.
struct CountingHub : WindowHub {
  using WindowHub::WindowHub;
  // The count goes up before the window is shown, so it is already updated when anything reacts to
  // the Solution window opening.
  void CalcBalanceSolution() override {
    ++solutions;
    Show(ChildWindow::Solution);
  }
  // Each test gets a new hub from init's makeHub, so the count starts at 0 in every test.
  int solutions = 0;
};

// Every menu of the window as text, one line an item: object name, caption,
// shortcut and state (separator, checkable, checked, disabled, hidden);
// then the tool bar's buttons. The temporary folder reads as <dir>.
QString MenuListing(QMainWindow& w, const QString& dir) {
  // One entry per line; the bracketed title lines let a change in one menu show where it happened
  // when the whole text is compared.
  QStringList lines;
  // Writes the title, then one line for each action of the menu. A separator is written as "----"
  // and skips the state flags, which mean nothing for it.
  const auto listMenu = [&](QMenu* menu, const QString& title) {
    lines << "[" + title + "]";
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        lines << "  ----";
        continue;
      }
      QString state;
      // A checkable item always gets a word, "checked" or "checkable", so an unchecked checkable
      // item still differs from a plain command in the listing.
      if (a->isCheckable()) state += a->isChecked() ? " checked" : " checkable";
      if (!a->isEnabled()) state += " disabled";
      if (!a->isVisible()) state += " hidden";
      // An empty shortcut still leaves the space before it, which is why items without keys end in
      // a space in the expected text. The temporary folder is replaced so recent-project captions
      // compare the same on every run.
      lines << QString("  %1 \"%2\" %3%4")
                   .arg(a->objectName(), QString(a->text()).replace(dir, "<dir>"),
                        a->shortcut().toString(), state);
    }
  };
  // Every top-level entry of the menu bar is expected to carry a menu; its caption, mnemonic
  // included, becomes the section title.
  for (QAction* top : w.menuBar()->actions()) listMenu(top->menu(), top->text());
  // The two pop-up menus are not on the menu bar, so they are found by object name and listed
  // under that name.
  for (const char* popup : {"mnuPUplotCopy", "mnuPUmtgFile"})
    listMenu(w.findChild<QMenu*>(popup), popup);
  // Each tool-bar action is shown through its button widget, with the button's object name,
  // caption and tool tip, and " no icon" when the button has no icon.
  lines << "[Toolbar1]";
  for (QAction* a : w.findChild<QToolBar*>("Toolbar1")->actions()) {
    auto* b = qobject_cast<QPushButton*>(w.findChild<QToolBar*>("Toolbar1")->widgetForAction(a));
    lines << QString("  %1 \"%2\" \"%3\"%4")
                 .arg(b->objectName(), b->text(), b->toolTip(),
                      b->icon().isNull() ? " no icon" : "");
  }
  // Joined without a trailing newline, to match the expected string exactly.
  return lines.join('\n');
}

}  // namespace

// Every test gets a new window, project folder and set of recording services from init, and
// cleanup destroys them, so no state passes from one test to the next.
class frmMainTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // Records messages, questions and the status line, and supplies the answer given to yes/no
  // questions.
  std::unique_ptr<RecordingOperator> ui_;
  // A file store whose writes can be made to fail for one file extension with a chosen errno,
  // through Refuse.
  std::unique_ptr<test::RefusingFileStore> files_;
  // Fixed time, so the date label and saved dates do not depend on when the test runs; tests move
  // it by hand.
  std::unique_ptr<FixedClock> clock_;
  std::unique_ptr<test::RecordingDesktop> desktop_;
  std::unique_ptr<test::RecordingReportLauncher> reports_;
  std::unique_ptr<SimulatedMachine> machine_;
  // Points into the cycle that the window owns once s.runner has been moved into it; it is valid
  // only while w_ exists.
  test::CountingCycle* cycle_ = nullptr;
  // Set by the makeHub lambda when the window builds its hub; like cycle_, it belongs to the
  // window.
  CountingHub* hub_ = nullptr;
  // Declared last, so it is destroyed before the services it uses, since members are destroyed in
  // reverse order.
  std::unique_ptr<frmMain> w_;

  Project& m() { return w_->model(); }
  // Every file the tests create lives inside the per-test temporary folder.
  QString Path(const QString& name) { return dir_->filePath(name); }
  // Stops the whole run with the missing name instead of returning null, so a renamed widget fails
  // clearly and not with a crash further on.
  template <typename T>
  T* Child(const QString& name) {
    auto* c = w_->findChild<T*>(name);
    if (!c) qFatal("no %s", qPrintable(name));
    return c;
  }
  // Menu items by menu name and index, numbered as in the object names of the listing (mnuFile_9
  // is Item("mnuFile", 9)).
  QAction* Item(const char* menu, int i) { return w_->menuItem(menu, i); }
  // Cells that were never filled have no item and read as an empty string.
  QString Cell(int r, int c) {
    auto* item = w_->gridData()->item(r, c);
    return item ? item->text() : QString();
  }
  // The recording and fake services every window in these tests gets.
  MainWindowServices Services() {
    // The runner and the hub factory are left out; each caller supplies its own, since both are
    // owned per window. The help file path names a file that does not exist unless a test creates
    // it.
    MainWindowServices s;
    s.messages = ui_.get();
    s.files = files_.get();
    s.clock = clock_.get();
    s.programFolder = Path("data").toStdString();
    s.desktop = desktop_.get();
    s.hubServices.reportLauncher = reports_.get();
    s.helpFile = Path("orvella.pdf").toStdString();
    s.machine = machine_.get();
    return s;
  }
  // QVERIFY inside a helper only returns from the helper: a failure is recorded, but the calling
  // test carries on.
  void SwitchOn() {
    Child<QPushButton>("CWButton1")->click();
    QVERIFY(m().Run().AcquisitionOn());
  }
  // Reads the saved run data into a separate project at the same path, so a test sees what is on
  // disk and not what the window still holds in memory.
  RunDataRecord Stored() {
    Project other(*ui_, *files_, *clock_, m().ProgramFolder);
    other.ProjectPath = m().ProjectPath;
    LoadProjectPart(other, 1);
    LoadProjectPart(other, 2);
    return other.RunData;
  }

 private slots:
  // The folder is created first, because Services builds its paths from it.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = std::make_unique<RecordingOperator>();
    files_ = std::make_unique<test::RefusingFileStore>();
    // The clock reads 10:20:30; theDateKeepsUpdatingWhileOff moves it two seconds on and expects
    // the label to follow.
    clock_ = std::make_unique<FixedClock>(LocalTime{DateFromParts(2024, 3, 5, 10, 20, 30), 0});
    desktop_ = std::make_unique<test::RecordingDesktop>();
    reports_ = std::make_unique<test::RecordingReportLauncher>();
    // With starts false the report launcher behaves as if no report program is installed.
    reports_->starts = false;  // no report program is installed
    machine_ = std::make_unique<SimulatedMachine>();
    MainWindowServices s = Services();
    // The cycle is handed to the window; cycle_ keeps a plain pointer so tests can read its
    // counters and queue its answers.
    auto cycle = std::make_unique<test::CountingCycle>();
    cycle_ = cycle.get();
    s.runner = std::move(cycle);
    // The hub pointer is captured when the window asks for its hub, so hub_ is null until the
    // window is constructed.
    s.makeHub = [this](Project& m, QWidget* owner) {
      auto hub = std::make_unique<CountingHub>(m, owner);
      hub_ = hub.get();
      return hub;
    };
    w_ = std::make_unique<frmMain>(std::move(s));
    // Form_Load does the start-up work: startsOnTheDefaultProject expects the default project file
    // to exist after it.
    w_->Form_Load();
  }
  // The window goes first, while the folder its files live in still exists.
  void cleanup() {
    w_.reset();
    dir_.reset();
  }

  // The menus, the tool bar and their shortcuts as the operator finds them
  // after start-up, item by item.
  void menusAndToolBarKeepTheirItems() {
    // The recent-project slots 10 to 13 and the operation slots 6 to 18 exist but have no caption,
    // and stay disabled and hidden. With one plane the Operations menu shows entries 0 to 5, with
    // Initial Run checked. Slot 9 holds the default project's path.
    const QString expected =
        "[&File]\n"
        "  mnuFile_1 \"&New Orvella File...\" Ctrl+N\n"
        "  mnuFile_2 \"&Open Orvella File...\" Ctrl+O\n"
        "  ----\n"
        "  mnuFile_4 \"&Save Orvella File\" Ctrl+S\n"
        "  mnuFile_5 \"Save &As...\" \n"
        "  ----\n"
        "  mnuFile_7 \"&Print Screen...\" Ctrl+P\n"
        "  mnuFile_16 \"&Export Run Data (CSV)...\" \n"
        "  ----\n"
        "  mnuFile_9 \"<dir>/data/ORVEL\" \n"
        "  mnuFile_10 \"\"  disabled hidden\n"
        "  mnuFile_11 \"\"  disabled hidden\n"
        "  mnuFile_12 \"\"  disabled hidden\n"
        "  mnuFile_13 \"\"  disabled hidden\n"
        "  ----\n"
        "  mnuFile_15 \"E&xit\" Ctrl+Q\n"
        "[&Edit]\n"
        "  mnuEdit_1 \"&Configuration...\" Ctrl+Z\n"
        "  mnuEdit_2 \"&Display Preferences...\" \n"
        "  ----\n"
        "  mnuEdit_4 \"Copy Screen\" Ctrl+C\n"
        "  mnuEdit_5 \"Copy &Plot Window\" \n"
        "  mnuEdit_6 \"Copy &Vibration Data\" \n"
        "[&Control]\n"
        "  mnuACQ_1 \"&Start / Stop Acquisition\" F5\n"
        "  mnuACQ_2 \"&Pause / Continue ACQ\" \n"
        "  ----\n"
        "  mnuACQ_4 \"Save Balance Operation Data\" \n"
        "  mnuACQ_5 \"Select &Device...\" \n"
        "[&Operations]\n"
        "  mnuTRun_0 \"Initial Run\"  checked\n"
        "  mnuTRun_1 \"Trial Weight  1\"  checkable\n"
        "  mnuTRun_2 \"Trial Run 1\"  checkable\n"
        "  mnuTRun_3 \"Trial Solution\"  checkable\n"
        "  mnuTRun_4 \"Trim Run\"  checkable\n"
        "  mnuTRun_5 \"Trim Solution\"  checkable\n"
        "  mnuTRun_6 \"\"  checkable disabled hidden\n"
        "  mnuTRun_7 \"\"  checkable disabled hidden\n"
        "  mnuTRun_8 \"\"  checkable disabled hidden\n"
        "  mnuTRun_9 \"\"  checkable disabled hidden\n"
        "  mnuTRun_10 \"\"  checkable disabled hidden\n"
        "  mnuTRun_11 \"\"  checkable disabled hidden\n"
        "  mnuTRun_12 \"\"  checkable disabled hidden\n"
        "  mnuTRun_13 \"\"  checkable disabled hidden\n"
        "  mnuTRun_14 \"\"  checkable disabled hidden\n"
        "  mnuTRun_15 \"\"  checkable disabled hidden\n"
        "  mnuTRun_16 \"\"  checkable disabled hidden\n"
        "  mnuTRun_17 \"\"  checkable disabled hidden\n"
        "  mnuTRun_18 \"\"  checkable disabled hidden\n"
        "[&Report]\n"
        "  mnuReport_1 \"Balance &Solution\"  disabled\n"
        "  mnuReport_2 \"Balance &Configuration\" \n"
        "[&Window]\n"
        "  mnuWindow_1 \"Vibration &Data\"  disabled\n"
        "  mnuWindow_2 \"Balance &Weights\"  checkable disabled\n"
        "  ----\n"
        "  mnuWindow_4 \"Balance &Toolkit\"  checkable\n"
        "  mnuWindow_5 \"Machine &Graphic\"  checkable\n"
        "  mnuWindow_6 \"User &Comments\"  checkable\n"
        "  ----\n"
        "  mnuWindow_8 \"Orvella &Projects\"  checkable\n"
        "  ----\n"
        "  mnuWindow_10 \"Machine &Simulator...\" \n"
        "[&Help]\n"
        "  mnuHelp_1 \"&Orvella Help\" \n"
        "  mnuHelp_2 \"&What's This Help\" \n"
        "  mnuHelp_3 \"&About Orvella\" \n"
        "[mnuPUplotCopy]\n"
        "  mnuPUplotCopy_1 \"Copy &Plot Window\" \n"
        "[mnuPUmtgFile]\n"
        "  mnuPUmtgFile_1 \"Load Machine Picture\" \n"
        "  mnuPUmtgFile_2 \"Remove Machine Picture\" \n"
        "[Toolbar1]\n"
        "  cmdToolkit \"Toolkit\" \"Balance Toolkit Window\"\n"
        "  cmdMTG \"Machine\" \"Machine Picture Window\"\n"
        "  cmdComments \"Comments\" \"User Comments Window\"\n"
        "  cmdLView \"Projects\" \"Orvella Projects\"";
    // Any added, removed, renamed or re-keyed item changes this one comparison.
    QCOMPARE(MenuListing(*w_, dir_->path()), expected);
  }

  // The keys of the menus reach their commands from anywhere in the window;
  // F1, which no menu shows, opens the help as Help item 2 does.
  void theMenuKeysRunTheirCommands() {
    // The window must be shown and active before key clicks reach the shortcuts of its menus.
    w_->setWindowState(Qt::WindowNoState);
    w_->resize(1000, 600);
    w_->show();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    auto* onOff = Child<QPushButton>("CWButton1");
    // F5 toggles acquisition; the on/off button mirrors it.
    QTest::keyClick(w_.get(), Qt::Key_F5);
    QVERIFY(onOff->isChecked() && m().Run().AcquisitionOn());
    // Ctrl+Q while acquiring only warns; the window stays open.
    QTest::keyClick(w_.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(ui_->messages.back(), std::string("Turn off the Analyzer prior to exiting."));
    QTest::keyClick(w_.get(), Qt::Key_F5);
    QVERIFY(!onOff->isChecked() && !m().Run().AcquisitionOn());

    // The clipboard is cleared first, so the image checked next can only have come from Ctrl+C.
    // Its size is in device pixels, hence the window size scaled by the pixel ratio.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), w_->size() * w_->devicePixelRatio());

    // The help file does not exist here, so F1 produces the message with the missing path.
    QTest::keyClick(w_.get(), Qt::Key_F1);
    QCOMPARE(ui_->messages.back(),
             "The help document was not found:\n" + Path("orvella.pdf").toStdString());
    // With acquisition off again, the same Ctrl+Q now closes the window.
    QTest::keyClick(w_.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w_->isVisible());
  }

  void startsOnTheDefaultProject() {
    // The default project is data/ORVEL in the program folder; the path is kept without its .orv
    // extension, which the file on disk has.
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("data") + "/ORVEL");
    QVERIFY(QFile::exists(Path("data/ORVEL.orv")));
    // The title holds the program name and version, three spaces, then the project path.
    QVERIFY(w_->windowTitle().startsWith("Orvella v4.0.0   "));
    QVERIFY(w_->windowTitle().endsWith("/ORVEL"));
    // The 2000 ms display timer runs from start-up even while acquisition is off.
    QCOMPARE(Child<QTimer>("Timer1")->interval(), 2000);
    QVERIFY(Child<QTimer>("Timer1")->isActive());
    QCOMPARE(Child<QLabel>("lblStatus")->text(), QString("Acquisition OFF"));
    // A clean start puts up no message at all.
    QVERIFY(ui_->messages.empty());
  }

  // Every tool-bar button has a tool tip and does what its Window menu item
  // does: clicking it checks exactly one item, whose caption shares a word
  // with the tool tip, and clicking it again clears that check.
  void toolBarButtonsTellAndDoWhatTheirMenuItemsDo() {
    auto* bar = w_->findChild<QToolBar*>();
    QVERIFY(bar != nullptr);
    // Snapshot of Window items 1 to 10; indexes that have no item count as unchecked.
    const auto checks = [this] {
      QList<bool> on;
      for (int i = 1; i <= 10; ++i)
        on << (Item("mnuWindow", i) && Item("mnuWindow", i)->isChecked());
      return on;
    };
    // Mnemonic ampersands are dropped and the case folded, so "Balance &Toolkit" gives "balance"
    // and "toolkit".
    const auto words = [](QString text) {
      return text.remove('&').toLower().split(' ', Qt::SkipEmptyParts);
    };
    int buttons = 0;
    for (QAction* a : bar->actions()) {
      // Tool-bar actions without a button widget, such as separators, are skipped and not counted.
      auto* b = qobject_cast<QAbstractButton*>(bar->widgetForAction(a));
      if (b == nullptr) continue;
      ++buttons;
      QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->text()));
      const QList<bool> before = checks();
      b->click();
      const QList<bool> after = checks();
      QList<int> changed;
      for (int i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed << i + 1;
      // Exactly one Window item changed, and it changed to checked.
      QVERIFY2(changed.size() == 1 && after[changed[0] - 1], qPrintable(b->toolTip()));
      const QString item = Item("mnuWindow", changed[0])->text();
      bool shared = false;
      // Example: the tool tip "Balance Toolkit Window" and the item "Balance &Toolkit" share
      // "balance", so the pair matches.
      for (const QString& word : words(b->toolTip())) shared = shared || words(item).contains(word);
      QVERIFY2(shared, qPrintable(b->toolTip() + " / " + item));
      // A second click must restore every check, not just the one that changed.
      b->click();
      QCOMPARE(checks(), before);
    }
    // The listing shows four buttons; the count guards against the loop running over none.
    QVERIFY(buttons >= 4);
    // These two buttons are not on the tool bar but must have tool tips too.
    for (const char* name : {"CWButton1", "cmdPause"})
      QVERIFY(!Child<QPushButton>(name)->toolTip().isEmpty());
  }

  void theFirstStartShowsAHintUntilAcquiring() {
    // On the first start in a new program folder the hint is shown.
    auto* hint = w_->findChild<QWidget*>("firstStartHint");
    QVERIFY(hint != nullptr && !hint->isHidden());
    SwitchOn();
    // The hint is removed with a deferred delete, so pending deletions are run before the check.
    test::DeleteLaterNow();
    QVERIFY(w_->findChild<QWidget*>("firstStartHint") == nullptr);
    // A later start, with the recent-projects file written, shows no hint.
    MainWindowServices s = Services();
    s.runner = std::make_unique<test::CountingCycle>();
    s.makeHub = [](Project& m, QWidget* owner) { return std::make_unique<CountingHub>(m, owner); };
    frmMain again(std::move(s));
    again.Form_Load();
    QVERIFY(again.findChild<QWidget*>("firstStartHint") == nullptr);
  }
  // Window > Machine Simulator changes the machine; the next start finds
  // it as it was left.
  void theMachineSimulatorIsKeptAcrossStarts() {
    // Window item 10 opens the Machine Simulator.
    Item("mnuWindow", 10)->trigger();
    auto* sim = w_->findChild<frmSimMachine*>();
    QVERIFY(sim && sim->isVisible());
    sim->findChild<QDoubleSpinBox*>("txtSpeed")->setValue(2400);
    sim->findChild<QDoubleSpinBox*>("txtUnbalance1")->setValue(12.5);
    sim->findChild<QDoubleSpinBox*>("txtMass")->setValue(3);
    sim->findChild<QDoubleSpinBox*>("txtAngle")->setValue(45);
    // Installs a weight in plane 1 from the mass and angle boxes; the second window expects one
    // weight at 45 degrees there.
    sim->findChild<QPushButton*>("cmdInstallWeight")->click();
    // The speed box acts on the shared machine at once.
    QCOMPARE(machine_->Speed(), 2400.0);

    // A new machine with no settings of its own: the second window's Form_Load must bring back
    // speed, unbalance and weight from what the first one left.
    SimulatedMachine other;
    MainWindowServices s = Services();
    s.machine = &other;
    s.runner = std::make_unique<test::CountingCycle>();
    s.makeHub = [](Project& m, QWidget* owner) { return std::make_unique<CountingHub>(m, owner); };
    frmMain again(std::move(s));
    again.Form_Load();
    QCOMPARE(other.Speed(), 2400.0);
    QCOMPARE(other.Unbalance(1).amp, 12.5);
    QCOMPARE(other.Weights(1).size(), std::size_t{1});
    QCOMPARE(other.Weights(1)[0].deg, 45.0);
  }
  // A project file that is not a project's (here a block size of 0) is
  // never taken for a new project: Open offers a copy of what can be read
  // or a new project under another name, or keeps the open project; the
  // damaged file is left as it is.
  void aDamagedProjectIsOfferedAsACopyOrANewProject() {
    const std::string open = m().ProjectPath;
    // A value the later checks use to tell whether the open project's data survived each choice.
    m().RunData.Results[0].RPM = 1795;
    QVERIFY(SaveProjectPart(m(), 2));
    // A copy of the open project's saved bytes, used to build the damaged file.
    auto bytes = files_->ReadAll(open + ".orv").value();
    // Walks the file from offset 382: each of eight steps skips a two-byte little-endian length
    // and that many bytes after it, leaving e just past the eighth field. Example: length bytes 5
    // and 0 move e on by 7.
    std::size_t e = 382;
    for (int i = 0; i < 8; ++i) e += 2 + bytes[e] + 256 * bytes[e + 1];
    // Zeroes the four bytes that the expected reason then reports as a block size of 0.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(e + 594), 4, 0);
    // The damage goes into a separate file; the open project's own file is not touched.
    QVERIFY(files_->WriteAll(Path("bad.orv").toStdString(), bytes));
    const QString reason = "Cannot open " + Path("bad.orv") + ": its block size reads 0";

    // Opens the damaged file and answers its refusal with the given choices. Exactly one refusal
    // must be shown, starting with the reason, and the file must be left byte for byte as it was.
    const auto openBad = [&](std::initializer_list<RefusedChoice> choices) {
      desktop_->names = {Path("bad.orv")};
      desktop_->refusedChoices = choices;
      desktop_->refusals.clear();
      Item("mnuFile", 2)->trigger();
      QCOMPARE(desktop_->refusals.size(), 1);
      QVERIFY2(desktop_->refusals[0].startsWith(reason), qPrintable(desktop_->refusals[0]));
      QCOMPARE(files_->ReadAll(Path("bad.orv").toStdString()).value(), bytes);
    };
    // Cancel keeps the open project, its data and its title.
    openBad({RefusedChoice::Cancel});
    QCOMPARE(m().ProjectPath, open);
    QCOMPARE(m().RunData.Results[0].RPM, 1795.0f);
    QVERIFY(w_->windowTitle().endsWith(QString::fromStdString(open)));

    // Open Copy opens "bad-copy" with the run data that could be read, and the copy's block size
    // reads 2048 and not 0.
    openBad({RefusedChoice::OpenCopy});
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("bad-copy"));
    QCOMPARE(m().RunData.Results[0].RPM, 1795.0f);
    QCOMPARE(m().ProjectSetup.Analyzer.BlockSize, 2048);

    // The new project's name is asked; the damaged file's own is refused.
    desktop_->names = {Path("bad.orv"), Path("bad.orv"), Path("fresh.orv")};
    desktop_->refusedChoices = {RefusedChoice::NewProject, RefusedChoice::NewProject};
    desktop_->refusals.clear();
    ui_->messages.clear();
    Item("mnuFile", 2)->trigger();
    // Two refusal dialogs are recorded, each answered New Project.
    QCOMPARE(desktop_->refusals.size(), 2);
    QCOMPARE(ui_->messages.back(), "Choose another name: " + Path("bad").toStdString() +
                                       ".orv is the file that could not be opened.");
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("fresh"));
    // The new project starts with cleared runs, and the damaged file is still left as it was.
    QCOMPARE(m().RunData.Results[0].RPM, 0.0f);
    QCOMPARE(files_->ReadAll(Path("bad.orv").toStdString()).value(), bytes);
  }
  // At start-up a damaged last project cannot be kept: the window opens a
  // copy of what can be read and leaves the file as it is.
  void aDamagedLastProjectOpensAsACopyAtStartUp() {
    const std::string last = m().ProjectPath;
    m().RunData.Results[0].RPM = 1795;
    QVERIFY(SaveProjectPart(m(), 2));
    // The window is released before its file is cut short, so the next window is the one that
    // finds it damaged.
    w_.reset();
    auto bytes = files_->ReadAll(last + ".orv").value();
    // 9000 bytes is below the size the file needs, as the expected refusal then states.
    bytes.resize(9000);  // cut short
    QVERIFY(files_->WriteAll(last + ".orv", bytes));
    // A choice is queued anyway, so a start-up that wrongly asked would find an answer and show up
    // in the checks.
    desktop_->refusedChoices = {RefusedChoice::Cancel};  // not offered: a copy opens
    MainWindowServices s = Services();
    s.runner = std::make_unique<test::CountingCycle>();
    s.makeHub = [](Project& m, QWidget* owner) { return std::make_unique<CountingHub>(m, owner); };
    frmMain again(std::move(s));
    again.Form_Load();
    QCOMPARE(desktop_->refusals.size(), 1);
    QVERIFY2(desktop_->refusals[0].contains("it is 9000 bytes long, too short"),
             qPrintable(desktop_->refusals[0]));
    // The copy is named after the project with "-copy" added, and the damaged file keeps its
    // bytes.
    QCOMPARE(again.model().ProjectPath, last + "-copy");
    QCOMPARE(files_->ReadAll(last + ".orv").value(), bytes);
    QVERIFY(again.windowTitle().endsWith(QString::fromStdString(last + "-copy")));
  }
  // Window > Machine Simulator while it is open raises the one window,
  // showing the machine as it is now; closed, it opens afresh.
  void theMachineSimulatorOpensOnce() {
    Item("mnuWindow", 10)->trigger();
    // A guarded pointer, so the check after the close can tell whether the window was deleted.
    QPointer<frmSimMachine> first = w_->findChild<frmSimMachine*>();
    QVERIFY(first && first->isVisible());
    // The machine changes behind the window's back; opening again must refresh the boxes, not only
    // raise the window.
    machine_->SetSpeed(2400);
    Item("mnuWindow", 10)->trigger();
    QCOMPARE(w_->findChildren<frmSimMachine*>().size(), qsizetype{1});
    QCOMPARE(first->findChild<QDoubleSpinBox*>("txtSpeed")->value(), 2400.0);
    first->close();
    // Closing deletes the window with a deferred delete; running the pending deletions lets the
    // guarded pointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    Item("mnuWindow", 10)->trigger();
    auto* again = w_->findChild<frmSimMachine*>();
    QVERIFY(again && again->isVisible());
  }
  // A polar channel button's choice lives in the window layout: quitting
  // with no child window open keeps it, and the next start shows it. A start
  // on a project without a layout file still shows its reference channel.
  void polarChannelChoiceSurvivesAQuit() {
    // Builds a new window on the same services and folder, as a later start of the program would.
    const auto restart = [this] {
      MainWindowServices s = Services();
      s.runner = std::make_unique<test::CountingCycle>();
      s.makeHub = [](Project& m, QWidget* owner) {
        return std::make_unique<CountingHub>(m, owner);
      };
      auto again = std::make_unique<frmMain>(std::move(s));
      again->Form_Load();
      return again;
    };
    plots::LivePlots* live = w_->plots()->live();
    // At start the tach channel's trace is off and channel 2's is on.
    QVERIFY(m().WindowLayout.PlotChannel[1] == 0);
    QVERIFY(m().WindowLayout.PlotChannel[2] != 0);
    // Turns the tach channel's trace on.
    live->cmdPChnl(1)->click();  // the tach's waveform too
    QVERIFY(m().WindowLayout.PlotChannel[1] != 0);
    // Closing writes the window layout, which holds the plot channel choice.
    w_->close();

    w_ = restart();
    live = w_->plots()->live();
    QVERIFY(m().WindowLayout.PlotChannel[1] != 0);
    QVERIFY(m().WindowLayout.PlotChannel[2] != 0);
    // A non-empty style sheet is what marks a channel button as selected.
    QVERIFY(!live->cmdPChnl(1)->styleSheet().isEmpty());
    w_->close();

    // Without the layout file, the start falls back to showing the reference channel, with its
    // trace visible.
    QVERIFY(QFile::remove(Path("data/ORVEL.pset")));
    w_ = restart();
    live = w_->plots()->live();
    QVERIFY(m().WindowLayout.PlotChannel[2] != 0);
    QVERIFY(!live->cmdPChnl(2)->styleSheet().isEmpty());
    QVERIFY(live->core().polar().traceVisible[2]);
  }

  void theHintClosesWithItsButton() {
    // The hint's own close button removes it, again through a deferred delete.
    w_->findChild<QToolButton*>("firstStartHintClose")->click();
    test::DeleteLaterNow();
    QVERIFY(w_->findChild<QWidget*>("firstStartHint") == nullptr);
  }
  void startsOnlyAfterHalfASecond() {
    // The window's timers run on simulated time, advanced only by Advance.
    test::SteppedTimers time(*w_);
    SwitchOn();
    // Switching on waits 500 ms: at 499 ms nothing has started, and at 500 ms the cycle starts
    // once.
    time.Advance(499);
    QCOMPARE(cycle_->starts, 0);
    time.Advance(1);
    QCOMPARE(cycle_->starts, 1);
    // After the start the cycle is stepped by the event loop as time goes on.
    time.Advance(100);
    QVERIFY(cycle_->steps > 0);  // stepped from the event loop
    // Switching off ends the cycle once; ten more seconds add neither a step nor a second start.
    Child<QPushButton>("CWButton1")->click();
    QCOMPARE(cycle_->ends, 1);
    const int steps = cycle_->steps;
    time.Advance(10000);
    QCOMPARE(cycle_->steps, steps);
    QCOMPARE(cycle_->starts, 1);
  }

  void switchingOffBeforeTheStartNeverStartsTheCycle() {
    test::SteppedTimers time(*w_);
    SwitchOn();
    // Switching off at 400 ms, before the delayed start fires, cancels it for good.
    time.Advance(400);
    Child<QPushButton>("CWButton1")->click();
    time.Advance(10000);
    QCOMPARE(cycle_->starts, 0);
    QCOMPARE(Child<QLabel>("lblStatus")->text(), QString("Acquisition OFF"));
  }

  // A recording that ends stops the cycle by itself: the switch shows off,
  // so F5 then starts a new acquisition (it used to read as "on", and F5
  // started the recording again as it "switched off").
  void anAcquisitionThatEndsByItselfShowsTheSwitchOff() {
    test::SteppedTimers time(*w_);
    // The device name the cycle reports, which the device label shows.
    cycle_->device = "B trim";
    w_->ShowDeviceInUse();
    QCOMPARE(Child<QLabel>("lblDevice")->text(), QString("Device: B trim"));
    SwitchOn();
    time.Advance(600);
    QCOMPARE(cycle_->starts, 1);
    // The run itself reports that acquisition stopped; 100 ms later the window has taken that in.
    cycle_->run->AcquisitionStopped();  // the recording ended
    time.Advance(100);
    auto* onOff = Child<QPushButton>("CWButton1");
    QVERIFY(!onOff->isChecked());
    QCOMPARE(onOff->text(), QString("OFF"));
    // New and Select Device are enabled again, as with the switch off.
    QVERIFY(Item("mnuFile", 1)->isEnabled());
    QVERIFY(Child<QPushButton>("cmdSelectDevice")->isEnabled());
    // The same handler as F5, which now switches on instead of off.
    w_->mnuACQ_Click(1);  // F5
    QVERIFY(onOff->isChecked() && m().Run().AcquisitionOn());
    time.Advance(600);
    // The new start comes after the same 500 ms delay, so 600 ms gives the second start.
    QCOMPARE(cycle_->starts, 2);
  }

  // Select Device... chooses the device while acquisition is off, and the
  // panel names it; a cancelled selection leaves it as it was.
  void selectDeviceChoosesTheDeviceTheSwitchReadsFrom() {
    cycle_->device = "B trim";
    // One queued answer: the first selection takes it. The second finds the queue empty, acts as a
    // cancelled selection and leaves the device as it was.
    cycle_->choices = {"A initial"};
    Child<QPushButton>("cmdSelectDevice")->click();
    QCOMPARE(cycle_->selections, 1);
    QCOMPARE(Child<QLabel>("lblDevice")->text(), QString("Device: A initial"));
    Item("mnuACQ", 5)->trigger();
    QCOMPARE(cycle_->selections, 2);
    QCOMPARE(Child<QLabel>("lblDevice")->text(), QString("Device: A initial"));
    SwitchOn();
    // While acquiring, the device cannot be changed from the button or from the menu.
    QVERIFY(!Child<QPushButton>("cmdSelectDevice")->isEnabled());
    QVERIFY(!Item("mnuACQ", 5)->isEnabled());
  }

  // A full average whose tach gave no speed is not saved: the button stays
  // off and the Control menu's save says why on the status line.
  void aRunWithoutAValidSpeedIsNotSaved() {
    SwitchOn();
    const Long averages = m().ProjectSetup.Analyzer.Averages;
    // A complete average: as many blocks as the target.
    cycle_->FillAverage(averages, averages);
    cycle_->quality.blocks = static_cast<int>(averages);
    // Every block of the average came without a speed.
    cycle_->quality.withoutSpeed = static_cast<int>(averages);
    // A value in memory, so the check on the file shows that it was not written.
    m().RunData.Results[0].Amp1x[2] = 1.5f;
    w_->UpdateControlStates();
    QVERIFY(!Child<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!Item("mnuACQ", 4)->isEnabled());
    w_->cmdSave_Click();
    // The handler was called directly, past the disabled button, and still saved nothing.
    QCOMPARE(Stored().Results[0].Amp1x[2], 0.0f);
    QCOMPARE(Child<QLabel>("lblStatus")->text(), QString("No tach pulses: the run was not saved"));
    // Once no block lacks a speed, Save is enabled again.
    cycle_->quality = {};
    w_->UpdateControlStates();
    QVERIFY(Child<QPushButton>("cmdSave")->isEnabled());
  }

  void switchingOffUnpauses() {
    // The Pause button's colour tells the state: green while acquiring, red while paused, no style
    // while off.
    auto* pause = Child<QPushButton>("cmdPause");
    w_->mnuACQ_Click(1);  // F5
    QVERIFY(Child<QPushButton>("CWButton1")->isChecked());
    QVERIFY(pause->styleSheet().contains("#00ff00"));
    pause->click();
    QVERIFY(!m().Run().AcqContinue());
    QVERIFY(pause->styleSheet().contains("#ff0000"));
    // Switching off while paused clears the pause, so the next switch-on acquires at once.
    w_->mnuACQ_Click(1);
    QVERIFY(!m().Run().AcquisitionOn());
    QVERIFY(pause->styleSheet().isEmpty());
    w_->mnuACQ_Click(1);
    QVERIFY(m().Run().AcqContinue());
  }

  void projectCommandsAreDisabledWhileAcquiring() {
    // Two recent projects: the open one and another.
    m().AppSettings.RecentProject[2] = Path("Other").toStdString();
    m().ProjectPath = Path("Other").toStdString();
    SaveProjectPart(m(), 1);
    // Reopening the default project puts it first and Other second, so recent slot 10 shows and
    // slot 12 stays hidden.
    w_->mnuFile_Click(9);  // reopen the default project, listing Other second
    QVERIFY(Item("mnuFile", 10)->isVisible());
    QVERIFY(!Item("mnuFile", 12)->isVisible());
    SwitchOn();
    // While acquiring, New, Open, Save As, Configuration and both recent projects are disabled;
    // Save stays enabled.
    for (auto [menu, i] : {std::pair{"mnuFile", 1},
                           {"mnuFile", 2},
                           {"mnuFile", 5},
                           {"mnuEdit", 1},
                           {"mnuFile", 9},
                           {"mnuFile", 10}})
      QVERIFY2(!Item(menu, i)->isEnabled(), menu);
    QVERIFY(Item("mnuFile", 4)->isEnabled());
    // The acquisition type buttons are locked while acquiring; Pause is only usable then.
    QVERIFY(!Child<QPushButton>("cmdAcqType_0")->isEnabled());
    QVERIFY(!Child<QPushButton>("cmdAcqType_1")->isEnabled());
    QVERIFY(Child<QPushButton>("cmdPause")->isEnabled());
    Child<QPushButton>("CWButton1")->click();
    for (auto [menu, i] : {std::pair{"mnuFile", 1},
                           {"mnuFile", 2},
                           {"mnuFile", 5},
                           {"mnuEdit", 1},
                           {"mnuFile", 9},
                           {"mnuFile", 10}})
      QVERIFY2(Item(menu, i)->isEnabled(), menu);
    // A recent slot with no caption stays disabled even with acquisition off.
    QVERIFY(!Item("mnuFile", 12)->isEnabled());  // no caption: stays off
    QVERIFY(Child<QPushButton>("cmdAcqType_1")->isEnabled());
    QVERIFY(!Child<QPushButton>("cmdPause")->isEnabled());
  }

  void saveIsEnabledOnlyWithAFullAverage() {
    auto* save = Child<QPushButton>("cmdSave");
    QVERIFY(!save->isEnabled());
    SwitchOn();
    const Long averages = m().ProjectSetup.Analyzer.Averages;
    // One block short of the average: Save stays off.
    cycle_->FillAverage(averages - 1, averages);
    w_->Timer1_Timer();
    QVERIFY(!save->isEnabled());
    cycle_->FillAverage(averages, averages);
    // 1799.6 shows as "1800. RPM": the speed label rounds to whole RPM and keeps the point.
    cycle_->run->SpeedAveraged(1799.6f);
    w_->Timer1_Timer();
    QVERIFY(save->isEnabled());
    QCOMPARE(Child<QLabel>("lblRPM")->text(), QString("1800. RPM"));
    // The tick that enabled Save leaves the run at its first block with no new data waiting.
    QVERIFY(m().Run().FirstBlock());
    QVERIFY(!m().Run().NewDataReady());
    // A step change starts a new average.
    w_->GridOPS_Click(2);
    QVERIFY(!save->isEnabled());
  }

  void theDateKeepsUpdatingWhileOff() {
    // Two seconds on; the display tick alone must update the date label with acquisition off.
    clock_->time.date = DateFromParts(2024, 3, 5, 10, 20, 32);
    w_->Timer1_Timer();
    QCOMPARE(Child<QLabel>("lblDateTime")->text(), QString("05-Mar-2024 10:20:32"));
  }

  void operationsListAndMenuForOneAndSevenPlanes() {
    // With one plane the list has 4 + 2 × 1 = 6 rows, numbered 0 to 5 in the first column; the
    // current row is green.
    auto* ops = w_->GridOPS();
    QCOMPARE(ops->rowCount(), 6);
    QCOMPARE(ops->item(0, 1)->text(), QString("Initial Run"));
    QCOMPARE(ops->item(5, 0)->text(), QString("5"));
    QCOMPARE(ops->item(5, 1)->text(), QString("Trim Solution"));
    QCOMPARE(ops->item(0, 1)->background().color(), QColor(0, 255, 0));
    QVERIFY(Item("mnuTRun", 5)->isVisible());
    QVERIFY(!Item("mnuTRun", 6)->isVisible());
    QVERIFY(Item("mnuTRun", 0)->isChecked());

    // With seven planes there are 4 + 2 × 7 = 18 operations: rows 0 to 17 and menu entries 0 to
    // 17, with entry 18 still hidden.
    m().RunData.PlaneCount = 7;
    BuildOperationNames(m());
    w_->FillOperationsList();
    QCOMPARE(ops->rowCount(), 18);
    QCOMPARE(ops->item(17, 1)->text(), QString("Trim Solution"));
    QCOMPARE(Item("mnuTRun", 17)->text(), QString("Trim Solution"));
    QVERIFY(Item("mnuTRun", 17)->isVisible());
    QVERIFY(!Item("mnuTRun", 18)->isVisible());
    // Choosing an operation from the menu moves the check and the green row together.
    w_->mnuTRun_Click(14);
    QVERIFY(Item("mnuTRun", 14)->isChecked());
    QVERIFY(!Item("mnuTRun", 0)->isChecked());
    QCOMPARE(ops->item(14, 1)->background().color(), QColor(0, 255, 0));
    QCOMPARE(ops->item(0, 1)->background().color(), QColor(Qt::white));
  }

  void solutionRowsAndTheMissingDataMessage() {
    // The Trial Solution row with no data: the solution is not asked for, and the message lists
    // the operations that are missing data.
    w_->GridOPS_Click(3);
    QCOMPARE(int(m().RunData.CurrentStep), 3);
    QVERIFY(!m().Run().TrimMode());
    QCOMPARE(hub_->solutions, 0);
    QVERIFY(!ui_->messages.empty());
    QCOMPARE(QString::fromStdString(ui_->messages.back()),
             QString("A Trial Balance Solution can not be calculated.\nThe following Balance "
                     "Operation(s) are missing data:\n\n  Initial Run\n  Trial Run 1\n  "
                     "Trial Weight  1"));
    // The Trim Solution row puts the run into trim mode.
    w_->GridOPS_Click(5);
    QVERIFY(m().Run().TrimMode());
    // A weight row opens the trial-weights window.
    w_->GridOPS_Click(1);
    QVERIFY(hub_->IsOpen(ChildWindow::Weights));
    QVERIFY(!Child<QPushButton>("cmdClearRun")->isEnabled());
    w_->GridOPS_Click(2);
    QVERIFY(!hub_->IsOpen(ChildWindow::Weights));
    QVERIFY(Child<QPushButton>("cmdClearRun")->isEnabled());
    QCOMPARE(Child<QPushButton>("cmdSave")->toolTip(),
             QString("Save Vibration Data - Trial Run 1"));
    QVERIFY(Child<QLabel>("lblPRun")->text().startsWith("Trial Run 1  0.0 RPM\n"));
  }

  void leavingARunWhileAcquiring() {
    // The same leave-the-run sequence with an average one block short and with a full one.
    for (bool full : {false, true}) {
      m().RunData.CurrentStep = 2;
      SaveProjectPart(m(), 2);
      SwitchOn();
      // Step 2 is Trial Run 1, which keeps its results in slot 1.
      m().RunData.Results[1].RPM = 1790;
      const Long averages = m().ProjectSetup.Analyzer.Averages;
      cycle_->FillAverage(averages - (full ? 0 : 1), averages);
      // Leaving for step 4 saves the run only when its average is full.
      w_->GridOPS_Click(4);
      QCOMPARE(Stored().Results[1].RPM, full ? 1790.0f : 0.0f);
      QCOMPARE(m().Run().AcqContinue() != 0, !full);  // a save freezes the display
      QCOMPARE(int(m().RunData.CurrentStep), 4);
      // Switches off and clears the value for the next pass of the loop.
      Child<QPushButton>("CWButton1")->click();
      m().RunData.Results[1].RPM = 0;
    }
  }

  void eraseAllAsksAndEndsOnStepZero() {
    m().RunData.Results[0].RPM = 1500;
    m().RunData.Results[1].Amp1x[2] = 0.7f;
    w_->GridOPS_Click(2);
    // Refusing the question erases nothing.
    ui_->answer = false;
    Child<QPushButton>("cmdClearALL")->click();
    QCOMPARE(m().RunData.Results[0].RPM, 1500.0f);
    ui_->answer = true;
    Child<QPushButton>("cmdClearALL")->click();
    // Both clicks asked the question; the accepted one cleared memory and file, went back to step
    // 0 and reset the grid and the menu check.
    QCOMPARE(ui_->questions.size(), size_t(2));
    QCOMPARE(int(m().RunData.CurrentStep), 0);
    QCOMPARE(m().RunData.Results[0].RPM, 0.0f);
    QCOMPARE(Stored().Results[1].Amp1x[2], 0.0f);
    QCOMPARE(Cell(1, 3), QString("0.0"));
    QVERIFY(Item("mnuTRun", 0)->isChecked());
  }

  void gridLayoutOfTheChannelTables() {
    auto* g = w_->gridData();
    // A header row and four data rows, and six columns: three fixed ones and one per run column
    // shown (Initial, Trial 1, Trim).
    QCOMPARE(g->rowCount(), 5);
    QCOMPARE(g->columnCount(), 6);
    QStringList header;
    for (int c = 0; c < 6; ++c) header << Cell(0, c);
    QCOMPARE(header,
             (QStringList{"Chnl", "Instrument Name", "Description", "Initial", "Trial 1", "Trim"}));
    QCOMPARE(Cell(1, 1), QString("Tach"));
    QCOMPARE(Cell(2, 2), QString("--"));
    QCOMPARE(Cell(3, 2), "1x Amp (" + QString::fromStdString(UnitLabel(m(), 2)) + ")");
    QCOMPARE(Cell(4, 2), QString("1x Phs (\u00B0)"));

    // Channel 2 unused and channel 3 an acceleration named Inboard; SetupDisplay rebuilds the
    // grid, so the rows now show channel 3, numbered " 3" with a leading space.
    auto& c = m().ProjectSetup.Channels;
    c.ChannelType[2] = kUnused;
    c.ChannelType[3] = kAcceleration;
    c.ChannelName[3] = "Inboard";
    w_->SetupDisplay();
    QCOMPARE(Cell(3, 0), QString(" 3"));
    QCOMPARE(Cell(3, 1), QString("Inboard"));
    g->setCurrentCell(3, 3);
    // A digit typed on the grid opens the editor with that digit already in it.
    QTest::keyClick(g, '0');
    QVERIFY(g->EditorVisible());
    QCOMPARE(g->txtData()->text(), QString("0"));
    QTest::keyClicks(g->txtData(), ".42");
    // Enter commits 0.42 to channel 3 of the initial run, shows it with four decimals and moves
    // down one row.
    QTest::keyClick(g->txtData(), Qt::Key_Return);
    QVERIFY(!g->EditorVisible());
    QCOMPARE(m().RunData.Results[0].Amp1x[3], 0.42f);
    QCOMPARE(Cell(3, 3), QString("0.4200"));
    QCOMPARE(g->currentRow(), 4);
  }

  void typingMinusOneAndTextAndEnterWrapping() {
    auto* g = w_->gridData();
    m().RunData.Results[1].Phase1x[2] = 90;
    w_->RefreshDataGrid();
    g->setCurrentCell(4, 4);
    // A minus sign also opens the editor; "-1" is refused with a message, and the stored 90 stays,
    // shown with three digits as "090".
    QTest::keyClick(g, '-');
    QTest::keyClicks(g->txtData(), "1");
    // Enter on the last data row wraps to the first data row in the same column.
    QTest::keyClick(g->txtData(), Qt::Key_Return);  // row 4 is the last: wraps to row 1
    QCOMPARE(g->currentRow(), 1);
    QCOMPARE(g->currentColumn(), 4);
    QCOMPARE(ui_->messages.back(), std::string("Invalid Value.\n(Value must be >= 0.) "));
    QCOMPARE(m().RunData.Results[1].Phase1x[2], 90.0f);
    QCOMPARE(Cell(4, 4), QString("090"));

    g->setCurrentCell(4, 4);
    // A double-click opens the editor with the cell's current text.
    emit g->cellDoubleClicked(4, 4);
    QCOMPARE(g->txtData()->text(), QString("090"));
    g->txtData()->setText("abc");
    // Text that is not a number is taken as 0, unlike a negative value, which is refused; Up
    // commits and moves one row up.
    QTest::keyClick(g->txtData(), Qt::Key_Up);
    QCOMPARE(m().RunData.Results[1].Phase1x[2], 0.0f);
    QCOMPARE(g->currentRow(), 3);

    // While acquiring the grid cannot be edited.
    SwitchOn();
    // While acquiring, a key on the grid opens no editor.
    QTest::keyClick(g, '5');
    QVERIFY(!g->EditorVisible());
  }

  void newAndOpenTestTheExtension() {
    // Saves a second project, Rotor, then points the model back at the default one.
    m().ProjectPath = Path("Rotor").toStdString();
    SaveProjectPart(m(), 1);
    SaveProjectPart(m(), 2);
    m().ProjectPath = Path("data/ORVEL").toStdString();

    // Open takes an upper-case extension and keeps the path without it; the dialog offers the
    // project filter.
    desktop_->names = {Path("Rotor.ORV")};
    w_->mnuFile_Click(2);
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("Rotor"));
    QCOMPARE(desktop_->filters.back(), QString("Orvella Projects (*.orv)"));

    // New's first name has no .orv and is refused with a message; the second is taken. One Open
    // and two New dialogs make three.
    desktop_->names = {Path("Copy"), Path("Copy.orv")};
    w_->mnuFile_Click(1);
    QCOMPARE(desktop_->dialogs, 3);
    QCOMPARE(ui_->messages.back(), std::string("Project name must have '.orv' extension."));
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("Copy"));
    QVERIFY(QFile::exists(Path("Copy.orv")));
    QVERIFY(w_->windowTitle().endsWith(Path("Copy")));

    // No name queued means a cancelled dialog, which leaves the project open.
    desktop_->names = {};
    w_->mnuFile_Click(2);  // cancelled
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("Copy"));

    // While acquiring, New refuses with a message before showing any dialog.
    SwitchOn();
    const int dialogs = desktop_->dialogs;
    w_->mnuFile_Click(1);
    QCOMPARE(desktop_->dialogs, dialogs);
    QCOMPARE(ui_->messages.back(),
             std::string("Data Acquisition Must Be Turned Off Before Creating A Project."));
  }

  // After New or Open the displays show what the project now open holds:
  // its run summary, and for a new project (whose runs New clears) no
  // waveform of the project it was made from, neither shown nor stored.
  void newAndOpenShowTheProjectNowOpen() {
    auto* title = Child<QLabel>("lblPRun");
    plots::LivePlots* live = w_->plots()->live();
    m().RunData.Results[0].RPM = 1790;
    m().RunData.Results[0].Amp1x[2] = 0.31f;
    // A sine of eight cycles across the block in channel 2's column; rows are numbered from 1.
    const std::size_t n = m().WaveBlock.rows();
    for (std::size_t i = 1; i <= n; ++i)
      m().WaveBlock.at(i, 2) = static_cast<float>(std::sin(2 * M_PI * 8.0 * double(i) / double(n)));
    // One non-zero spectral line, so the spectrum is checked along with the waveform.
    m().SpectrumBlock.at(40, 2) = 0.8f;
    SaveProjectParts(m(), {2, 3});
    // Selecting the initial run shows its RPM and its waveform.
    w_->GridOPS_Click(0);
    QVERIFY(title->text().startsWith("Initial Run  1790.0 RPM"));
    // True when any sample of channel 2's time trace is larger than 1e-6.
    const auto anyShown = [live] {
      const auto& v = live->core().time().values[2];
      return std::any_of(v.begin(), v.end(), [](double x) { return std::fabs(x) > 1e-6; });
    };
    QVERIFY(anyShown());

    // New clears the runs, so the title reads 0.0 RPM and no waveform shows.
    desktop_->names = {Path("Fresh.orv")};
    w_->mnuFile_Click(1);
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("Fresh"));
    QVERIFY2(title->text().startsWith("Initial Run  0.0 RPM"), qPrintable(title->text()));
    QVERIFY(!anyShown());
    // Loads the stored waveforms of steps 0, 2 up to 18 from the new project, and all must be
    // zero, not copied from the source.
    for (int slot = 0; slot < 10; ++slot) {
      m().RunData.CurrentStep = static_cast<Integer>(2 * slot);
      LoadProjectPart(m(), 3);
      for (std::size_t i = 1; i <= n; ++i)
        QVERIFY2(m().WaveBlock.at(i, 2) == 0, qPrintable(QString("stored run %1").arg(slot)));
      QCOMPARE(m().SpectrumBlock.at(40, 2), 0.0f);
    }
    // Returns to step 0 and shows it, so the display is checked after a reload too.
    m().RunData.CurrentStep = 0;
    w_->GridOPS_Click(0);
    QVERIFY(!anyShown());

    // Opening the source again shows its run.
    desktop_->names = {Path("data/ORVEL.orv")};
    // Reopening the source project brings back its run and waveform.
    w_->mnuFile_Click(2);
    QVERIFY2(title->text().startsWith("Initial Run  1790.0 RPM"), qPrintable(title->text()));
    QVERIFY(anyShown());
  }

  // A value typed into the data grid moves the polar plot's point at once.
  void typedGridValuesMoveThePolarPlot() {
    // Shown and active so typed keys reach the grid and then its editor.
    w_->show();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    auto* g = w_->gridData();
    g->setFocus();
    g->setCurrentCell(3, 3);  // 1x amplitude of channel 2, initial run
    QTest::keyClicks(g, "0");
    // After the first key the editor has the focus, so the rest is typed into the focus widget.
    QTest::keyClicks(QApplication::focusWidget(), ".42");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter moved the cell down to the phase row, where "90" is typed.
    QTest::keyClicks(g, "9");  // its phase
    QTest::keyClicks(QApplication::focusWidget(), "0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m().RunData.Results[0].Phase1x[2], 90.0f);
    const auto& trace = w_->plots()->live()->core().polar().traces[2];
    // The polar plot holds one point for channel 2, at radius 0.42.
    QCOMPARE(trace.size(), std::size_t{1});
    QVERIFY(std::fabs(std::hypot(trace[0].x, trace[0].y) - 0.42) < 1e-6);
    // Its label shows amplitude with four decimals and phase with three digits.
    QCOMPARE(w_->plots()->live()->cwgPolar()->Label(11).text, std::string("0.4200 @ 090"));
  }

  // A value typed into the data grid and left open (no Tab, no Enter) is
  // committed when the program quits, and is there at the next start.
  void quittingCommitsTheOpenGridEditor() {
    w_->show();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    auto* g = w_->gridData();
    g->setFocus();
    g->setCurrentCell(3, 3);  // 1x amplitude of channel 2, initial run
    QTest::keyClicks(g, "0");
    QTest::keyClicks(QApplication::focusWidget(), ".42");
    // The editor is still open, with nothing committed yet.
    QVERIFY(g->EditorVisible());
    // Quitting from inside the editor must commit the value before the project is saved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w_->isVisible());
    QCOMPARE(Stored().Results[0].Amp1x[2], 0.42f);

    MainWindowServices s = Services();
    s.runner = std::make_unique<test::CountingCycle>();
    s.makeHub = [](Project& m, QWidget* owner) { return std::make_unique<CountingHub>(m, owner); };
    // A new window on the same folder shows the committed value.
    w_ = std::make_unique<frmMain>(std::move(s));
    w_->Form_Load();
    QCOMPARE(Cell(3, 3), QString("0.4200"));
  }

  void saveAsCopiesTheStoredFiles() {
    const QString rotor = Path("data/ORVEL");
    // Writes the layout first, so there is a layout file to copy.
    SaveWindowLayout(m());
    QFile layout(rotor + ".pset");
    QVERIFY(layout.open(QIODevice::ReadOnly));
    const QByteArray layoutBefore = layout.readAll();
    QFile stored(rotor + ".orv");
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    desktop_->names = {Path("Copy.orv")};
    // Save As writes the copies but keeps the current project open.
    w_->mnuFile_Click(5);
    QCOMPARE(QString::fromStdString(m().ProjectPath), rotor);
    QFile copy(Path("Copy.orv"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The project, preferences and layout files are copied under the new name, project and layout
    // byte for byte.
    QCOMPARE(copy.readAll(), before);
    QVERIFY(QFile::exists(Path("Copy.dpref")));
    QFile copyLayout(Path("Copy.pset"));
    QVERIFY(copyLayout.open(QIODevice::ReadOnly));
    QCOMPARE(copyLayout.readAll(), layoutBefore);
  }

  // Save As on a full disk: the operator asked for the save, so each failed
  // write is told in a message with its file and cause.
  void saveAsTellsFailedWrites() {
    const std::string rotor = Path("data/ORVEL").toStdString();
    QVERIFY(SaveWindowLayout(m()));
    // Every write of a layout file now fails with ENOSPC.
    files_->Refuse(".pset", ENOSPC);
    desktop_->names = {Path("Copy.orv")};
    w_->mnuFile_Click(5);
    const std::string copy = Path("Copy").toStdString();
    // Two messages, one for the layout copy and one for saving the layout itself, each naming its
    // file and the cause; the project file is still copied.
    QCOMPARE(ui_->messages,
             (std::vector<std::string>{"Unable to save a copy of " + rotor + ".pset in " + copy +
                                           ".pset: No space left on device.",
                                       "Unable to save the window layout in " + rotor +
                                           ".pset: No space left on device."}));
    QVERIFY(QFile::exists(Path("Copy.orv")));
  }

  // Closing the main window while its layout file cannot be written: the
  // window closes and the status line names the file and the cause.
  void closingTellsAFailedLayoutSave() {
    w_->show();
    // Layout writes now fail with EACCES.
    files_->Refuse(".pset", EACCES);
    QVERIFY(w_->close());
    // Closing is not stopped; the failure goes to the status line and no message box is shown.
    QCOMPARE(ui_->status, "Unable to save the window layout in " + m().ProjectPath +
                              ".pset: Permission denied.");
    QVERIFY(ui_->messages.empty());
  }

  void configurationReportOfTheDefaultProject() {
    w_->mnuReport_Click(2);
    // The report is written next to the project as <project>_Config.txt and handed to the
    // launcher, with no window of the program's own.
    QCOMPARE(reports_->files,
             std::vector<std::string>{Path("data/ORVEL_Config.txt").toStdString()});
    QVERIFY(w_->findChild<frmReportView*>() == nullptr);  // the desktop's viewer has it
    QFile report(QString::fromStdString(reports_->files[0]));
    QVERIFY(report.open(QIODevice::ReadOnly));
    // Read as Latin-1; the file's lines end in CRLF.
    const QString text = QString::fromLatin1(report.readAll());
    QVERIFY(text.contains("Channel  1:    Tach\r\n"));
    QVERIFY(text.contains("Channel  2:    Acceleration\r\n"));
    QVERIFY(text.contains("Integration: Double\r\n"));
    QVERIFY(text.contains("Channel  8:    Unused\r\n"));
    QVERIFY(text.contains("Spectral Lines:      800\r\n"));
  }

  // No viewer on the desktop, or one that fails after starting: the report
  // shows in the program's own window instead of nowhere.
  void configurationReportWithoutAViewerOpensTheReportWindow() {
    // A launcher that cannot open the file makes the program show the report in its own read-only
    // window.
    reports_->opens = false;
    w_->mnuReport_Click(2);
    auto* view = w_->findChild<frmReportView*>();
    QVERIFY(view != nullptr);
    QVERIFY(view->isVisible());
    QVERIFY(view->txtReport()->isReadOnly());
    // The window shows the text with plain newlines.
    QVERIFY(view->txtReport()->toPlainText().contains("Channel  1:    Tach\n"));
    QVERIFY(view->lblFile()->text().contains(Path("data/ORVEL_Config.txt")));
    view->close();
    // Closing deletes the report window through a deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w_->findChild<frmReportView*>() == nullptr);

    reports_->opens = true;
    w_->mnuReport_Click(2);
    // The launcher reports later through this callback: true means the viewer showed the report,
    // false that it failed, which opens the program's own window.
    QVERIFY(reports_->answer);
    reports_->answer(true);  // the viewer shows it
    QVERIFY(w_->findChild<frmReportView*>() == nullptr);
    w_->mnuReport_Click(2);
    reports_->answer(false);  // the viewer exits with an error
    QVERIFY(w_->findChild<frmReportView*>() != nullptr);
  }

  void printScreenToAPdfPrinter() {
    w_->resize(1000, 600);
    // The recorded desktop prints to this PDF file; an empty name stands for a cancelled print
    // dialog.
    desktop_->pdf = Path("screen.pdf");
    w_->mnuFile_Click(7);
    QFile pdf(desktop_->pdf);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A real PDF was written: it has the header and more than 1000 bytes.
    QVERIFY(pdf.read(4) == "%PDF");
    QVERIFY(pdf.size() > 1000);
    // A cancelled print dialog prints nothing.
    desktop_->pdf.clear();
    QFile::remove(Path("screen.pdf"));
    w_->mnuFile_Click(7);
    QVERIFY(!QFile::exists(Path("screen.pdf")));
  }

  void printedPicturesFitThePage() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("wide.pdf"));
    QImage wide(800, 400, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // An 800 × 400 picture is wider than tall, so the page turns to landscape.
    frmMain::PrintPictureFitted(printer, wide);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QImage tall(300, 600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    printer.setOutputFileName(Path("tall.pdf"));
    // A 300 × 600 picture is taller than wide, so the same printer turns back to portrait.
    frmMain::PrintPictureFitted(printer, tall);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QVERIFY(QFile::exists(Path("wide.pdf")));
  }

  void exitWhileAcquiringOnlyWarnsAndClosingStopsTheHardware() {
    w_->show();
    SwitchOn();
    // Exit only warns while acquiring; the window stays open and the hardware keeps running.
    w_->mnuFile_Click(15);
    QCOMPARE(ui_->messages.back(), std::string("Turn off the Analyzer prior to exiting."));
    QVERIFY(w_->isVisible());
    QCOMPARE(cycle_->stops, 0);
    // Closing the window itself stops the hardware once and saves its configuration once.
    w_->close();
    QCOMPARE(cycle_->stops, 1);
    QCOMPARE(cycle_->configSaves, 1);
  }

  void windowTogglesAndHelp() {
    // Window item 4 toggles the toolkit window and its check together.
    w_->mnuWindow_Click(4);
    QVERIFY(Item("mnuWindow", 4)->isChecked());
    QVERIFY(hub_->IsOpen(ChildWindow::Toolkit));
    w_->mnuWindow_Click(4);
    QVERIFY(!Item("mnuWindow", 4)->isChecked());
    // The Comments button checks Window item 6.
    Child<QPushButton>("cmdComments")->click();
    QVERIFY(Item("mnuWindow", 6)->isChecked());
    // Without the help document there is one message and nothing is opened.
    w_->mnuHelp_Click(1);
    QVERIFY(desktop_->opened.isEmpty());  // no help document: only a message
    QCOMPARE(ui_->messages.size(), std::size_t{1});
    // An empty file is enough for the help to be opened through the desktop.
    QFile help(Path("orvella.pdf"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    w_->mnuHelp_Click(2);
    QCOMPARE(desktop_->opened, QStringList{Path("orvella.pdf")});
  }

  void theToolkitWindowOpensAndClosingItUnchecksTheMenu() {
    // No makeHub is given, so this window builds its own hub.
    MainWindowServices s = Services();
    s.runner = std::make_unique<test::CountingCycle>();
    frmMain w(std::move(s));
    w.Form_Load();
    w.mnuWindow_Click(4);
    QVERIFY(w.menuItem("mnuWindow", 4)->isChecked());
    QWidget* toolkit = nullptr;
    // The toolkit window is a top-level window and not a child of the main window, so it is
    // searched for among all top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "frmToolkit" && top->isVisible()) toolkit = top;
    QVERIFY(toolkit);
    // Closing the window itself clears the menu check.
    toolkit->close();
    QVERIFY(!w.menuItem("mnuWindow", 4)->isChecked());
    w.mnuWindow_Click(4);
    QVERIFY(w.hub().IsOpen(ChildWindow::Toolkit));
    w.mnuWindow_Click(4);
    QVERIFY(!w.hub().IsOpen(ChildWindow::Toolkit));
  }

  // The program's own hardware paths over the acquisition-object library,
  // answered without windows or outside programs, on stepped time: the
  // Demo Analyzer is picked once, remembered, and its machine's weights
  // show in the readings.
  void theHardwarePathsFillTheAverage() {
    // Picks the Demo Analyzer by name and counts how often the selection is shown.
    NamedDeviceSelector selector(acqlink::kDemoDeviceName);
    SimulatedMachine machine;
    // A whole start, acquisition and close on the real hardware path, run on stepped time against
    // the given machine.
    const auto run = [&](float* amp1x) {
      MainWindowServices s;
      s.messages = ui_.get();
      s.files = files_.get();
      s.clock = clock_.get();
      // A separate program folder, where the chosen device is remembered between the two runs.
      s.programFolder = Path("sim").toStdString();
      s.desktop = desktop_.get();
      s.makeHub = [](Project& m, QWidget* owner) { return std::make_unique<WindowHub>(m, owner); };
      s.runner = SteppedHardwareRunner(machine, selector, Path("devices.xml").toStdString());
      frmMain w(std::move(s));
      w.Form_Load();
      test::SteppedTimers time(w);
      w.findChild<QPushButton*>("CWButton1")->click();
      // Up to one minute of simulated time for two averages.
      QVERIFY(time.AdvanceUntil([&] { return w.model().Run().AvgCount() >= 2; }, 60000));
      QVERIFY(w.findChild<QLabel*>("lblStatus")->text().startsWith("Average "));
      const float rpm = w.model().RunData.Results[0].RPM;
      // The demo machine turns at about 1800 RPM; the bounds allow ±10.
      QVERIFY2(rpm > 1790 && rpm < 1810, qPrintable(QString::number(rpm)));
      *amp1x = w.model().RunData.Results[0].Amp1x[2];
      QVERIFY(*amp1x > 0);
      // After a display tick the grid shows the initial run's RPM in the "####0.0" format.
      w.Timer1_Timer();
      QCOMPARE(w.gridData()->item(1, 3)->text(),
               QString::fromStdString(FormatPattern(w.model().RunData.Results[0].RPM, "####0.0")));
      w.findChild<QPushButton*>("CWButton1")->click();
      QVERIFY(!w.model().Run().AcquisitionOn());
      w.close();
    };
    float before = 0;
    run(&before);
    // The device was asked for once and remembered in the program folder.
    QCOMPARE(selector.shown, 1);
    QVERIFY(QFile::exists(Path("sim/orvella.xml")));

    // The second run reconnects the remembered device without asking, and
    // reads the weight installed meanwhile.
    machine.InstallWeight(1, 40, 0);
    float after = 0;
    run(&after);
    // The second run does not ask for the device again.
    QCOMPARE(selector.shown, 1);
    QVERIFY2(std::abs(after - before) > 0.05f * before,
             qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    QVERIFY(ui_->messages.empty());
  }

  // Save Data pauses; the next run is chosen while paused and the
  // analyser's averaging counters fill although no block goes into that
  // run. Save Data stays off and the status line says how to go on;
  // continuing fills a fresh average, which is saved.
  void whilePausedSaveStaysOffUntilAFreshAverage() {
    NamedDeviceSelector selector(acqlink::kDemoDeviceName);
    MainWindowServices s = Services();
    s.programFolder = Path("paused").toStdString();
    s.makeHub = [](Project& m, QWidget* owner) { return std::make_unique<WindowHub>(m, owner); };
    s.runner = SteppedHardwareRunner(*machine_, selector, Path("devices.xml").toStdString());
    frmMain w(std::move(s));
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Project& wm = w.model();
    auto* save = w.findChild<QPushButton*>("cmdSave");
    auto* status = w.findChild<QLabel*>("lblStatus");
    // Reads back the RPM saved for a slot, through a separate project at the same path.
    const auto storedRpm = [&](int slot) {
      Project other(*ui_, *files_, *clock_, wm.ProgramFolder);
      other.ProjectPath = wm.ProjectPath;
      LoadProjectPart(other, 1);
      LoadProjectPart(other, 2);
      return other.RunData.Results[slot].RPM;
    };
    const QString paused("Acquisition paused: press Pause / Continue Acquisition to continue.");

    test::SteppedTimers time(w);
    w.findChild<QPushButton*>("CWButton1")->click();
    // Acquires until the first full average enables Save.
    QVERIFY(time.AdvanceUntil([&] { return save->isEnabled(); }, 60000));
    // The display tick shows the run's summary as it fills, as the grid.
    w.Timer1_Timer();
    const QString title = w.plots()->lblPRun()->text();
    QVERIFY2(title.startsWith("Initial Run  1") && !title.contains(" 0.00 @"), qPrintable(title));
    // Saving pauses acquisition, and the status line says how to go on.
    save->click();
    QVERIFY(!wm.Run().AcqContinue());
    QCOMPARE(status->text(), paused);
    QTableWidget* ops = w.GridOPS();
    // A mouse click on the list row chooses step 2 while paused.
    QTest::mouseClick(ops->viewport(), Qt::LeftButton, {},
                      ops->visualItemRect(ops->item(2, 1)).center());
    QCOMPARE(int(wm.RunData.CurrentStep), 2);
    // The averaging counters still fill while paused.
    QVERIFY(time.AdvanceUntil(
        [&] { return wm.Run().AvgCount() >= wm.ProjectSetup.Analyzer.Averages; }, 60000));
    w.Timer1_Timer();
    QVERIFY(!save->isEnabled());
    QCOMPARE(status->text(), paused);
    // The menu item is disabled too, so triggering it saves nothing for Trial Run 1.
    w.menuItem("mnuACQ", 4)->trigger();
    QCOMPARE(storedRpm(1), 0.0f);

    // Continuing starts a fresh average; Save comes back only when that average is full, and then
    // saves about 1800 RPM.
    w.findChild<QPushButton*>("cmdPause")->click();
    QVERIFY(wm.Run().AcqContinue());
    QVERIFY(!save->isEnabled());
    QVERIFY(time.AdvanceUntil([&] { return save->isEnabled(); }, 60000));
    save->click();
    QVERIFY2(storedRpm(1) > 1790 && storedRpm(1) < 1810, qPrintable(QString::number(storedRpm(1))));
    w.findChild<QPushButton*>("CWButton1")->click();
    w.close();
  }

  // While the window has the project open, another program may not write
  // it: its lock names the window. A program that writes the file anyway
  // (it takes no lock) keeps what it wrote when the window closes: the
  // window notices the file changed and tells the operator instead of
  // overwriting it.
  void anotherProgramsSaveSurvivesTheOpenWindow() {
    // A second writer on the same project through the real disk store, under its own writer name.
    const std::string file = ProjectFileName(m());
    RecordingOperator cliUi;
    DiskFileStore cliFiles;
    Project cli(cliUi, cliFiles, *clock_, m().ProgramFolder);
    cli.ProjectPath = m().ProjectPath;
    cli.WriterName = "orvella-cli";
    // A lock attempt that does not wait: the window holds the lock, so the attempt fails with a
    // reason naming this process.
    NoLockWait once;
    QCOMPARE(LockProject(cli, once), "the project " + file + " is open in Orvella (process " +
                                         std::to_string(::getpid()) + ")");
    // Without the lock the second writer's store is refused.
    QVERIFY(!StoreProjectParts(cli, {2}));

    auto bytes = *cliFiles.ReadAll(file);
    // Changes one byte in the run data on disk, written directly around the lock.
    bytes[kRunDataOffset + 100] ^= 0x5A;  // a run stored meanwhile
    QVERIFY(cliFiles.WriteAll(file, bytes));
    ui_->messages.clear();
    // Closing finds the file changed since it was read: it keeps the other writer's bytes and puts
    // up one message.
    w_->close();
    QCOMPARE(*cliFiles.ReadAll(file), bytes);
    QVERIFY2(ui_->messages.size() == 1 &&
                 ui_->messages[0] == "Unable to save the project in " + file +
                                         ": another program changed the file since it was read.",
             qPrintable(QString::fromStdString(ui_->messages.empty() ? "" : ui_->messages[0])));
    // Destroying the window removes its lock file.
    w_.reset();
    QVERIFY(!QFile::exists(QString::fromStdString(ProjectLockFileName(cli))));
  }

  void copyCommandsPutPicturesOnTheClipboard() {
    w_->setWindowState(Qt::WindowNoState);
    w_->resize(1000, 600);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    // Copy Vibration Data copies the vibration data frame, at device-pixel size.
    w_->mnuEdit_Click(6);
    const QImage data = QGuiApplication::clipboard()->image();
    QCOMPARE(data.size(), w_->frameVibData()->size() * w_->devicePixelRatio());
    // Copy Screen copies the whole window.
    w_->mnuEdit_Click(4);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), w_->size() * w_->devicePixelRatio());
  }
};

// Creates the application object and runs every private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
