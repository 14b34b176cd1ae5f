// The main window with its real child windows and dialogs: the Window menu
// and tool-bar buttons open the picture, comments and browser windows and
// follow them with their check marks; the windows recorded open come back
// at start-up; the picture pop-up menu; the display preferences and the
// configuration dialog reach the main window; a solution step of a stored
// project opens the solution window and the balance report reaches the
// clipboard; the project browser opens projects through the main window.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>
#include <deque>

#include "auxiliary/core/AboutInfo.h"
#include "auxiliary/ui/frmAbout.h"
#include "auxiliary/ui/frmDisplayPrefs.h"
#include "auxiliary/ui/frmListView.h"
#include "balance/BalanceReport.h"
#include "balance/Clipboard.h"
#include "config/core/ConfigSession.h"
#include "config/ui/frmConfig.h"
#include "mainwindow/ui/Desktop.h"
#include "mainwindow/ui/OperationsPanel.h"
#include "mainwindow/ui/PlotArea.h"
#include "mainwindow/ui/frmMain.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "tests/support/CountingCycle.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RecordingReportLauncher.h"
#include "weights/ui/ReportLauncher.h"
#include "weights/ui/frmSolution.h"

using namespace orvella;

namespace {

// Runs `check` on the modal dialog of type D once it is shown; the dialog
// must close itself in `check` or be closed here.
template <typename D, typename F>
void WhenModal(bool& seen, F check) {
  QTimer::singleShot(0, [&seen, check] {
    auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    check(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

}  // namespace

class ChildWindowsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<RecordingOperator> ui_;
  std::unique_ptr<DiskFileStore> files_;
  std::unique_ptr<FixedClock> clock_;
  std::unique_ptr<test::RecordingDesktop> desktop_;
  std::unique_ptr<test::RecordingReportLauncher> launcher_;
  std::unique_ptr<RecordingClipboard> clipboard_;
  std::unique_ptr<test::RecordingLauncher> programs_;
  test::CountingCycle* cycle_ = nullptr;
  std::unique_ptr<frmMain> w_;

  QString Path(const QString& name) { return dir_->filePath(name); }
  Project& m() { return w_->model(); }
  MainWindowHub& hub() { return static_cast<MainWindowHub&>(w_->hub()); }
  QAction* Item(const char* menu, int i) { return w_->menuItem(menu, i); }

  std::unique_ptr<frmMain> MakeMain() {
    MainWindowServices s;
    s.messages = ui_.get();
    s.files = files_.get();
    s.clock = clock_.get();
    s.programFolder = Path("data").toStdString();
    s.desktop = desktop_.get();
    auto cycle = std::make_unique<test::CountingCycle>();
    cycle_ = cycle.get();
    s.runner = std::move(cycle);
    s.helpFile = Path("orvella.pdf").toStdString();
    s.hubServices = {launcher_.get(), clipboard_.get(), programs_.get()};
    auto w = std::make_unique<frmMain>(std::move(s));
    w->Form_Load();
    return w;
  }

  // A project on disk with one plane, the tach on channel 1, an
  // accelerometer on channel 2, the initial and trial runs recorded and a
  // trial weight of 10 at 0 degrees.
  void StoreCompleteProject(const QString& base, int planes = 1) {
    Project p(*ui_, *files_, *clock_, m().ProgramFolder);
    SetProjectDefaults(p);
    WindowLayoutDefaults(p);
    DisplayPrefsDefaults(p);
    p.ProjectPath = base.toStdString();
    p.RunData.PlaneCount = static_cast<Integer>(planes);
    for (int ch = 3; ch <= 1 + planes; ++ch) p.ProjectSetup.Channels.ChannelType[ch] = kVelocity;
    UpdateDerivedFactors(p);
    for (int slot = 0; slot <= planes; ++slot) {
      auto& r = p.RunData.Results[slot];
      r.RPM = 1800;
      for (int ch = 2; ch <= 1 + planes; ++ch) {
        r.Amp1x[ch] = 0.5f + 0.2f * static_cast<float>(slot == ch - 1);
        r.Phase1x[ch] = 60.0f + 40.0f * static_cast<float>(slot == ch - 1);
        r.Overall[ch] = 0.9f;
      }
      p.RunData.Stamps[slot].RPM = 1800;
    }
    for (int plane = 1; plane <= planes; ++plane) p.RunData.TrialWeights[plane].Weight[0] = 10;
    QVERIFY(SaveProjectPart(p, 1));
    QVERIFY(SaveProjectPart(p, 2));
    QVERIFY(SaveWindowLayout(p));
    QVERIFY(SaveDisplayPrefs(p));
  }

  WindowLayoutRecord StoredLayout(const std::string& projectPath) {
    Project other(*ui_, *files_, *clock_, m().ProgramFolder);
    other.ProjectPath = projectPath;
    LoadWindowLayout(other);
    return other.WindowLayout;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = std::make_unique<RecordingOperator>();
    files_ = std::make_unique<DiskFileStore>();
    clock_ = std::make_unique<FixedClock>(LocalTime{DateFromParts(2024, 3, 5, 10, 20, 30), 0});
    desktop_ = std::make_unique<test::RecordingDesktop>();
    launcher_ = std::make_unique<test::RecordingReportLauncher>();
    clipboard_ = std::make_unique<RecordingClipboard>();
    programs_ = std::make_unique<test::RecordingLauncher>();
    programs_->startWorks = false;  // no outside program is installed
    w_ = MakeMain();
  }
  void cleanup() {
    w_.reset();
    dir_.reset();
  }

  void windowMenuAndButtonsOpenTheWindowsAndStartUpReopensThem() {
    w_->mnuWindow_Click(5);
    QVERIFY(qobject_cast<QWidget*>(hub().Window(ChildWindow::Picture)));
    QCOMPARE(hub().Window(ChildWindow::Picture)->objectName(), QString("frmMTG"));
    QVERIFY(Item("mnuWindow", 5)->isChecked());
    w_->findChild<QPushButton*>("cmdComments")->click();
    QCOMPARE(hub().Window(ChildWindow::Comments)->objectName(), QString("frmComments"));
    QVERIFY(Item("mnuWindow", 6)->isChecked());
    w_->findChild<QPushButton*>("cmdLView")->click();
    QCOMPARE(hub().Window(ChildWindow::Projects)->objectName(), QString("frmListView"));
    QVERIFY(Item("mnuWindow", 8)->isChecked());
    // Both windows are owned by the main window.
    QCOMPARE(hub().Window(ChildWindow::Comments)->parentWidget(), w_.get());

    // Closing a window by itself clears its check mark and its open flag.
    hub().Window(ChildWindow::Comments)->close();
    QVERIFY(!Item("mnuWindow", 6)->isChecked());
    QCOMPARE(m().WindowLayout.CommentsOpen, kFalse);
    // The menu toggles: open again, then closed from the menu.
    w_->mnuWindow_Click(6);
    QVERIFY(hub().IsOpen(ChildWindow::Comments));
    w_->mnuWindow_Click(8);
    QVERIFY(!hub().IsOpen(ChildWindow::Projects));
    QVERIFY(!Item("mnuWindow", 8)->isChecked());

    // Shutdown closes them with their open flags kept in the layout file.
    w_->close();
    QVERIFY(!hub().IsOpen(ChildWindow::Comments));
    QVERIFY(!hub().IsOpen(ChildWindow::Picture));
    const WindowLayoutRecord stored = StoredLayout(m().ProjectPath);
    QCOMPARE(stored.CommentsOpen, kTrue);
    QCOMPARE(stored.PictureOpen, kTrue);
    QCOMPARE(stored.ProjectsOpen, kFalse);

    // The next start on this project opens both again, checked.
    w_ = MakeMain();
    QVERIFY(hub().IsOpen(ChildWindow::Comments));
    QVERIFY(hub().IsOpen(ChildWindow::Picture));
    QVERIFY(!hub().IsOpen(ChildWindow::Projects));
    QVERIFY(Item("mnuWindow", 5)->isChecked());
    QVERIFY(Item("mnuWindow", 6)->isChecked());
    QVERIFY(ui_->messages.empty());
  }

  // The main window at the top left of the screen, not maximised, shown.
  void ShowMain() {
    w_->setWindowState(Qt::WindowNoState);
    w_->setGeometry(0, 0, 1100, 720);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }
  // The child windows stay above the main window: tool windows owned by it
  // (the main window as Qt parent) and transient for it on the desktop;
  // none opens over the main window's menu and tool bar.
  void CheckAboveTheMainWindow(QWidget* child, const char* name) {
    QVERIFY2(child != nullptr, name);
    QVERIFY2(child->windowType() == Qt::Tool, name);
    QVERIFY2(child->parentWidget() == w_.get(), name);
    QVERIFY2(
        child->windowHandle() && child->windowHandle()->transientParent() == w_->windowHandle(),
        name);
    const int bars = w_->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    QVERIFY2(child->frameGeometry().top() >= bars, qPrintable(QString("%1 at %2, bars end at %3")
                                                                  .arg(name)
                                                                  .arg(child->frameGeometry().top())
                                                                  .arg(bars)));
  }

  void childWindowsStayAboveTheMainWindowAndClearOfItsBars() {
    ShowMain();
    w_->findChild<QPushButton*>("cmdToolkit")->click();
    w_->findChild<QPushButton*>("cmdMTG")->click();
    w_->findChild<QPushButton*>("cmdComments")->click();
    w_->findChild<QPushButton*>("cmdLView")->click();
    QTableWidget* ops = w_->GridOPS();
    QTest::mouseClick(ops->viewport(), Qt::LeftButton, {},
                      ops->visualItemRect(ops->item(1, 1)).center());  // trial weight 1
    CheckAboveTheMainWindow(hub().Window(ChildWindow::Toolkit), "toolkit");
    CheckAboveTheMainWindow(hub().Window(ChildWindow::Picture), "picture");
    CheckAboveTheMainWindow(hub().Window(ChildWindow::Comments), "comments");
    CheckAboveTheMainWindow(hub().Window(ChildWindow::Projects), "projects");
    CheckAboveTheMainWindow(hub().Window(ChildWindow::Weights), "weights");

    bool seen = false;
    WhenModal<frmDisplayPrefs>(seen, [this](frmDisplayPrefs* dialog) {
      QVERIFY(dialog->parentWidget() == w_.get());
      QVERIFY(dialog->windowHandle()->transientParent() == w_->windowHandle());
    });
    w_->mnuEdit_Click(2);
    QVERIFY(seen);
  }

  // Windows that were open when the program quit open again at the next
  // start, before the main window is shown; once it is, they stand above it.
  // Opens a child window as the operator does: the Window menu's entry, or
  // for the trial weights a click on trial weight 1 in the operations list.
  void OpenFromTheMainWindow(ChildWindow kind, int menuEntry) {
    if (kind != ChildWindow::Weights) {
      w_->mnuWindow_Click(menuEntry);
      return;
    }
    QTableWidget* ops = w_->GridOPS();
    QTest::mouseClick(ops->viewport(), Qt::LeftButton, {},
                      ops->visualItemRect(ops->item(1, 1)).center());
  }

  // The operator moves and resizes a child window, closes it with its close
  // box and opens it again from the main window: it comes back where it was
  // left, and again after the program quits with it open and starts again
  // (the picture and comments reopen by themselves, the others are opened
  // again).
  void childWindowsComeBackWhereTheyWereLeft() {
    struct Case {
      const char* name;
      ChildWindow kind;
      int menuEntry;
      QRect left;  // position and inner size in pixels
    };
    const Case cases[] = {
        {"comments", ChildWindow::Comments, 6, QRect(310, 260, 330, 170)},
        {"picture", ChildWindow::Picture, 5, QRect(280, 240, 300, 220)},
        {"projects", ChildWindow::Projects, 8, QRect(250, 300, 460, 180)},
        {"weights", ChildWindow::Weights, 2, QRect(120, 110, 0, 0)},
    };
    for (const Case& c : cases) {
      ShowMain();
      OpenFromTheMainWindow(c.kind, c.menuEntry);
      QWidget* child = hub().Window(c.kind);
      QVERIFY2(child != nullptr, c.name);
      const QSize size =
          c.left.isEmpty() ? child->minimumSizeHint() + QSize(30, 20) : c.left.size();
      child->move(c.left.topLeft());
      child->resize(size);
      child->close();
      QVERIFY2(!hub().IsOpen(c.kind), c.name);

      OpenFromTheMainWindow(c.kind, c.menuEntry);
      child = hub().Window(c.kind);
      QVERIFY2(child != nullptr, c.name);
      QCOMPARE(child->pos(), c.left.topLeft());
      QCOMPARE(child->size(), size);

      w_->close();  // quit with the window open
      w_ = MakeMain();
      ShowMain();
      if (!hub().IsOpen(c.kind)) OpenFromTheMainWindow(c.kind, c.menuEntry);
      child = hub().Window(c.kind);
      QVERIFY2(child != nullptr, c.name);
      QCOMPARE(child->pos(), c.left.topLeft());
      QCOMPARE(child->size(), size);
      child->close();
    }
  }

  // A rectangle stored on a larger screen (or a screen no longer there)
  // brings the window back onto this screen, whole.
  void aChildWindowOffEveryScreenComesBackOnScreen() {
    ShowMain();
    const QRect screen = w_->screen()->availableGeometry();
    const Long farTwips = (screen.right() + screen.bottom() + 500) * 15;
    m().WindowLayout.CommentsRect = {3000, 6000, farTwips, farTwips};
    m().WindowLayout.WeightsRect = {6000, 6000, farTwips, farTwips};
    for (const auto& [kind, entry] :
         {std::pair{ChildWindow::Comments, 6}, {ChildWindow::Weights, 2}}) {
      OpenFromTheMainWindow(kind, entry);
      QWidget* child = hub().Window(kind);
      QVERIFY(child != nullptr);
      QVERIFY2(screen.contains(child->frameGeometry()),
               qPrintable(QString("%1,%2 %3x%4 on %5x%6")
                              .arg(child->frameGeometry().left())
                              .arg(child->frameGeometry().top())
                              .arg(child->frameGeometry().width())
                              .arg(child->frameGeometry().height())
                              .arg(screen.width())
                              .arg(screen.height())));
    }
  }

  void windowsReopenedAtStartUpStandAboveTheMainWindow() {
    w_->mnuWindow_Click(5);
    w_->mnuWindow_Click(6);
    w_->close();
    w_ = MakeMain();
    QVERIFY(hub().IsOpen(ChildWindow::Comments));
    ShowMain();
    QApplication::processEvents();
    CheckAboveTheMainWindow(hub().Window(ChildWindow::Comments), "comments");
    CheckAboveTheMainWindow(hub().Window(ChildWindow::Picture), "picture");
  }

  // A message box stands over the window that raised it: a child window's
  // message is its own, not the main window's, which would bring the main
  // window up over the child.
  void messageBoxesBelongToTheWindowThatRaisedThem() {
    ShowMain();
    w_->mnuWindow_Click(6);
    QWidget* comments = hub().Window(ChildWindow::Comments);
    MessageBoxOperator boxes(w_.get());
    QWidget* parent = nullptr;
    const auto answer = [&parent] {
      QTimer::singleShot(0, [&parent] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) return;
        parent = box->parentWidget();
        box->close();
      });
    };
    for (QWidget* active : {static_cast<QWidget*>(comments), static_cast<QWidget*>(w_.get())}) {
      QApplication::setActiveWindow(active);  // as a click on it would
      QCOMPARE(QApplication::activeWindow(), active);
      parent = nullptr;
      answer();
      boxes.ShowMessage("Picture file not found.", MessageIcon::Exclamation);
      QCOMPARE(parent, active);
    }
  }

  void theToolkitReopensOnTheTabShownLast() {
    w_->mnuWindow_Click(4);
    auto* toolkit = qobject_cast<QWidget*>(hub().Window(ChildWindow::Toolkit));
    QVERIFY(toolkit);
    toolkit->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(3);
    toolkit->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!hub().IsOpen(ChildWindow::Toolkit));
    w_->mnuWindow_Click(4);
    toolkit = qobject_cast<QWidget*>(hub().Window(ChildWindow::Toolkit));
    QVERIFY(toolkit);
    QCOMPARE(toolkit->findChild<QTabWidget*>("SSTab1")->currentIndex(), 3);
  }

  void shutdownClosesTheToolkitWithItsInputsStored() {
    w_->mnuWindow_Click(4);
    m().WindowLayout.Toolkit.ChordMode = 1;
    w_->close();
    QVERIFY(!hub().IsOpen(ChildWindow::Toolkit));
    QCOMPARE(StoredLayout(m().ProjectPath).Toolkit.ChordMode, Integer{1});
  }

  void thePicturePopUpMenuFollowsThePictureWindow() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(Path("machine.png")));
    m().ProjectSetup.Analyzer.MachinePicture = Path("machine.png").toStdString();
    w_->mnuWindow_Click(5);
    QAction* remove = Item("mnuPUmtgFile", 2);
    QVERIFY(remove->isEnabled());
    w_->mnuPUmtgFile_Click(2);
    QVERIFY(!remove->isEnabled());
    QCOMPARE(QString::fromStdString(RightTrim(m().ProjectSetup.Analyzer.MachinePicture.str())),
             QString());
    // Removing saved the set-up at once.
    Project other(*ui_, *files_, *clock_, m().ProgramFolder);
    other.ProjectPath = m().ProjectPath;
    LoadProjectPart(other, 1);
    QCOMPARE(QString::fromStdString(RightTrim(other.ProjectSetup.Analyzer.MachinePicture.str())),
             QString());
  }

  void displayPreferencesReachTheMainWindowAndItsChildren() {
    w_->mnuWindow_Click(6);
    QWidget* comments = hub().Window(ChildWindow::Comments);
    bool seen = false;
    WhenModal<frmDisplayPrefs>(seen, [](frmDisplayPrefs* dialog) {
      dialog->optFreq(2)->click();
      // The frame colour through the colour dialog.
      QTimer::singleShot(0, [] {
        auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (colours == nullptr) return;
        colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
        colours->accept();
      });
      dialog->cmdPlotBack_Click(3);
      dialog->cmdOK(0)->click();
    });
    w_->mnuEdit_Click(2);
    QVERIFY(seen);
    QCOMPARE(m().DisplayPrefs.FrequencyUnits, Integer{2});
    QCOMPARE(m().DisplayPrefs.FrameColor, Long{0x563412});
    QCOMPARE(comments->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    Project other(*ui_, *files_, *clock_, m().ProgramFolder);
    other.ProjectPath = m().ProjectPath;
    LoadDisplayPrefs(other);
    QCOMPARE(other.DisplayPrefs.FrequencyUnits, Integer{2});
  }

  void configurationOkRebuildsTheOperations() {
    const int reinits = cycle_->reinits;  // the start-up asks for one
    m().ProjectSetup.Channels.ChannelType[3] = kVelocity;
    QCOMPARE(w_->GridOPS()->rowCount(), 6);
    bool seen = false;
    WhenModal<frmConfig>(seen, [](frmConfig* dialog) {
      dialog->cmbNPlanes()->setCurrentIndex(1);
      emit dialog->cmbNPlanes()->activated(1);
      dialog->SSTab1()->setCurrentIndex(1);
      dialog->cmdOK_Click(0);
    });
    w_->mnuEdit_Click(1);
    QVERIFY(seen);
    QCOMPARE(cycle_->reinits, reinits);  // no supply or filter changed
    QCOMPARE(m().RunData.PlaneCount, Integer{2});
    QCOMPARE(w_->GridOPS()->rowCount(), 8);
    QCOMPARE(w_->GridOPS()->item(4, 1)->text(), QString("Trial Run 2"));
    QVERIFY(Item("mnuTRun", 7)->isVisible());
    QCOMPARE(Item("mnuTRun", 7)->text(), QString::fromStdString(m().OpName[7]));
    QCOMPARE(cycle_->closes, 0);  // same hardware: the devices stay

    // The dialog opens on the tab shown last; a changed high-pass filter
    // makes the next start initialise the hardware again.
    int tabAtOpen = -1;
    WhenModal<frmConfig>(seen, [&tabAtOpen](frmConfig* dialog) {
      tabAtOpen = dialog->SSTab1()->currentIndex();
      dialog->SSTab1()->setCurrentIndex(0);
      dialog->optHPF(dialog->optHPF(0)->isChecked() ? 1 : 0)->click();
      dialog->cmdOK_Click(0);
    });
    w_->mnuEdit_Click(1);
    QCOMPARE(tabAtOpen, 1);
    QCOMPARE(cycle_->reinits, reinits + 1);

    // A hardware change closes the acquisition devices.
    WhenModal<frmConfig>(seen, [](frmConfig* dialog) {
      dialog->cmbHardware_Click(1);
      dialog->cmdOK_Click(0);
    });
    w_->mnuEdit_Click(1);
    QCOMPARE(m().ProjectSetup.Analyzer.Hardware, Integer{1});
    QCOMPARE(cycle_->closes, 1);
  }

  // The toolkit opens again at the next start where it stood, as large as
  // it was, on the tab it showed; closed by itself, it stays closed.
  void theToolkitComesBackAsItWasAtTheNextStart() {
    w_->mnuWindow_Click(4);
    QWidget* toolkit = hub().Window(ChildWindow::Toolkit);
    QVERIFY(toolkit);
    toolkit->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(3);
    const QRect was(40, 60, std::min(toolkit->width(), 500), std::min(toolkit->height(), 400));
    toolkit->resize(was.size());
    toolkit->move(was.topLeft());
    QCOMPARE(toolkit->geometry().size(), was.size());
    w_->close();

    w_ = MakeMain();
    toolkit = hub().Window(ChildWindow::Toolkit);
    QVERIFY(toolkit);
    QVERIFY(Item("mnuWindow", 4)->isChecked());
    QCOMPARE(toolkit->findChild<QTabWidget*>("SSTab1")->currentIndex(), 3);
    QCOMPARE(toolkit->pos(), was.topLeft());
    QCOMPARE(toolkit->size(), was.size());
    w_->mnuWindow_Click(4);  // closed by itself
    w_->close();
    w_ = MakeMain();
    QVERIFY(!hub().IsOpen(ChildWindow::Toolkit));
  }

  // The run summary below the polar plot names the channels as the
  // configuration now does, also once its run is cleared.
  void theRunSummaryFollowsARenamedChannelAndAClearedRun() {
    QLabel* summary = w_->plots()->lblPRun();
    m().RunData.Results[0].Amp1x[2] = 0.5f;
    w_->GridOPS_Click(0);
    QVERIFY(summary->text().contains("0.5000"));
    const QString oldName =
        QString::fromStdString(m().ProjectSetup.Channels.ChannelName[2].trimmed());
    QVERIFY(summary->text().contains(oldName));
    bool seen = false;
    WhenModal<frmConfig>(seen, [](frmConfig* dialog) {
      dialog->SSTab1()->setCurrentIndex(1);
      QTableWidget* grid = dialog->gridCHNL();
      const QRect cell = grid->visualItemRect(grid->item(1, kColName));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
      dialog->txtEdit()->setText("Outboard");
      QTest::keyClick(dialog->txtEdit(), Qt::Key_Return);
      dialog->cmdOK_Click(0);
    });
    w_->mnuEdit_Click(1);
    QVERIFY(seen);
    QVERIFY2(summary->text().contains("Outboard"), qPrintable(summary->text()));
    QVERIFY(!summary->text().contains(oldName));
    w_->operationsPanel()->cmdClearRun()->click();
    QVERIFY2(summary->text().contains("Outboard"), qPrintable(summary->text()));
    QVERIFY(!summary->text().contains("0.5000"));
  }

  void aSolutionStepOpensTheSolutionWindowAndTheReportReachesTheClipboard() {
    StoreCompleteProject(Path("Rotor"));
    desktop_->names = {Path("Rotor.orv")};
    w_->mnuFile_Click(2);
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("Rotor"));
    QVERIFY(!Item("mnuReport", 1)->isEnabled());

    w_->GridOPS_Click(3);  // the trial solution
    QVERIFY(ui_->messages.empty());
    auto* solution = qobject_cast<QWidget*>(hub().Window(ChildWindow::Solution));
    QVERIFY(solution);
    QCOMPARE(solution->windowTitle(), QString("Trial Balance Solution"));
    QCOMPARE(solution->parentWidget(), w_.get());
    QVERIFY(hub().solution().SolutionValid);
    QVERIFY(Item("mnuReport", 1)->isEnabled());

    w_->mnuReport_Click(1);
    QCOMPARE(clipboard_->writes, 1);
    QVERIFY(clipboard_->text.find("TRIAL Balance Solution:") != std::string::npos);
    QVERIFY(clipboard_->text.find("PROJECT Path: " + m().ProjectPath) != std::string::npos);
    QFile report(Path("Rotor.txt"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report.readAll().toStdString(), BalanceReportFileText(clipboard_->text));

    // The solution window's viewer button writes the report and opens it.
    auto* window = static_cast<frmSolution*>(solution);
    window->cmdSolRpt_Click(2);
    QCOMPARE(clipboard_->writes, 2);
    QCOMPARE(launcher_->files, std::vector<std::string>{Path("Rotor.txt").toStdString()});

    // A weight step swaps the solution window for the weights window.
    w_->GridOPS_Click(1);
    QVERIFY(!hub().IsOpen(ChildWindow::Solution));
    QVERIFY(!Item("mnuReport", 1)->isEnabled());
    QVERIFY(hub().IsOpen(ChildWindow::Weights));
    QVERIFY(Item("mnuWindow", 2)->isChecked());
    QVERIFY(!Item("mnuWindow", 2)->isEnabled());
    // The trim solution without a trim run computes nothing; the weights
    // window stays.
    w_->GridOPS_Click(5);
    QCOMPARE(ui_->messages.size(), std::size_t{1});
    QVERIFY(!hub().IsOpen(ChildWindow::Solution));
    // A run step closes the weights window.
    w_->GridOPS_Click(2);
    QVERIFY(!hub().IsOpen(ChildWindow::Weights));
    QVERIFY(!Item("mnuWindow", 2)->isChecked());
  }

  void aReportThatCannotBeWrittenIsToldAndNotOpened() {
    StoreCompleteProject(Path("Rotor"));
    desktop_->names = {Path("Rotor.orv")};
    w_->mnuFile_Click(2);
    w_->GridOPS_Click(3);
    QVERIFY(QDir().mkdir(Path("Rotor.txt")));  // a folder where the file should go
    static_cast<frmSolution*>(hub().Window(ChildWindow::Solution))->cmdSolRpt_Click(2);
    QCOMPARE(ui_->messages.size(), std::size_t{1});
    QVERIFY(ui_->messages[0].find("Rotor.txt") != std::string::npos);
    QVERIFY(launcher_->files.empty());
    QCOMPARE(clipboard_->writes, 0);
  }

  void theProjectBrowserOpensProjectsThroughTheMainWindow() {
    QVERIFY(QDir().mkpath(Path("data/other")));
    StoreCompleteProject(Path("data/other/Fan"), 2);
    w_->mnuWindow_Click(6);
    w_->mnuWindow_Click(8);
    auto* browser = static_cast<frmListView*>(hub().Window(ChildWindow::Projects));
    QTreeWidget* list = browser->LView();
    int row = -1;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      if (list->topLevelItem(r)->text(0) == "Fan.orv") row = r;
    QVERIFY(row >= 0);

    // Refused while acquiring.
    w_->findChild<QPushButton*>("CWButton1")->click();
    browser->LView_DblClick(row);
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("data/ORVEL"));
    w_->findChild<QPushButton*>("CWButton1")->click();

    browser->LView_DblClick(row);
    QCOMPARE(QString::fromStdString(m().ProjectPath), Path("data/other/Fan"));
    QCOMPARE(cycle_->closes, 1);
    QCOMPARE(w_->GridOPS()->rowCount(), 8);  // two planes
    // The comments of the old project are closed, with their open flag kept
    // in its layout; the browser stays.
    QVERIFY(!hub().IsOpen(ChildWindow::Comments));
    QVERIFY(hub().IsOpen(ChildWindow::Projects));
    QCOMPARE(StoredLayout(Path("data/ORVEL").toStdString()).CommentsOpen, kTrue);
  }

  void helpAndAbout() {
    w_->mnuHelp_Click(1);
    QVERIFY(desktop_->opened.isEmpty());
    QCOMPARE(ui_->messages.size(), std::size_t{1});
    QVERIFY(ui_->messages[0].find("orvella.pdf") != std::string::npos);
    QFile help(Path("orvella.pdf"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    w_->mnuHelp_Click(2);
    QCOMPARE(desktop_->opened, QStringList{Path("orvella.pdf")});
    // F1 in the toolkit window goes through the main window's Help command.
    w_->mnuWindow_Click(4);
    QTest::keyClick(hub().Window(ChildWindow::Toolkit), Qt::Key_F1);
    QCOMPARE(desktop_->opened.size(), 2);

    bool seen = false;
    WhenModal<frmAbout>(seen, [](frmAbout* about) { about->cmdOK()->click(); });
    w_->mnuHelp_Click(3);
    QVERIFY(seen);
  }
};

QTEST_MAIN(ChildWindowsTest)
#include "ChildWindowsTest.moc"
