/*
 * Builds and drives the main window. The constructor wires the model, acquisition control, runner,
 * child-window hub and balance operations together; the window then lays out the plots, data grid,
 * operations list and acquisition switch, and routes menu and button clicks to those parts. Timer1
 * refreshes the date, plots, grid and run title each display tick, while a fast cycle timer steps
 * the acquisition runner until it reports the cycle over. A single-shot timer delays each start
 * after the switch turns on. Form_Load and Form_Unload order the loading and saving of the
 * project, the simulated machine and the child windows.
 */
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "AcquisitionControl.h"
#include "BalanceSeam.h"
#include "DataGridView.h"
#include "FileCommands.h"
#include "MainWindowHub.h"
#include "PlotArea.h"
#include "ProjectFiles.h"
#include "ReportLauncher.h"
#include "SimulatedMachineWindow.h"
#include "StepRules.h"
#include "Units.h"
#include "frmDevSel.h"

namespace orvella {

namespace {

QColor ColourOf(Long bgr) {
  // The colour is packed blue-green-red with red in the low byte; e.g. 0x112233 gives red 0x33,
  // green 0x22 and blue 0x11.
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void SetButtonColour(QPushButton* b, const QColor& colour) {
  // An invalid colour clears the style sheet, returning the button to its style's default look.
  b->setStyleSheet(colour.isValid() ? QString("background-color: %1;").arg(colour.name())
                                    : QString());
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// The model's operator: messages go to the message boxes (or a test's
// recorder); status texts, captions and the model's change notices go to
// this window.
class frmMain::WindowOperator : public Operator {
 public:
  WindowOperator(frmMain& w, Operator& messages) : w_(w), messages_(messages) {}
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    // Messages and questions go straight through to the message operator; the window adds nothing
    // to them.
    messages_.ShowMessage(text, icon);
  }
  bool AskYesNo(const std::string& text, MessageIcon icon) override {
    return messages_.AskYesNo(text, icon);
  }
  void SetStatus(const std::string& text) override {
    // The operator is made before the model, so status texts sent while the model is being built
    // pass through unformatted; the label may not exist yet either.
    const std::string shown = w_.model_ ? StatusLineText(*w_.model_, text) : text;
    if (w_.lblStatus_) w_.lblStatus_->setText(Q(shown));
    // The formatted text also reaches the message operator, so a test's recorder sees the same
    // status line the label shows.
    messages_.SetStatus(shown);
  }
  void SetCaption(const std::string& text) override {
    // The caption becomes the window title and is passed on as well.
    w_.setWindowTitle(Q(text));
    messages_.SetCaption(text);
  }
  void OperationNamesChanged() override { w_.ShowOperationMenu(); }
  void ShowRecentProjects() override { w_.ShowRecentProjects(); }
  void RefreshOperationDisplay() override { w_.FillOperationsList(); }
  void SetupDisplay() override { w_.SetupDisplay(); }

 private:
  frmMain& w_;
  Operator& messages_;
};

// The window's side of the acquisition cycle: the busy pointer while the
// hardware is set up, the controls once the average is full, and the ICP
// notice while the sensor supply settles. A failed start is handled where
// the start is made (StartAcquisition_Timer).
class frmMain::CycleHooks : public AcquisitionHooks {
 public:
  explicit CycleHooks(frmMain& w) : w_(w) {}
  // Restores the cursor if the hooks are destroyed while still busy.
  ~CycleHooks() override { SetBusy(false); }
  void SetBusy(bool busy) override {
    // Only real changes push or pop the override cursor, keeping Qt's cursor stack balanced
    // however often SetBusy is called with the same value.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
      QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
      QApplication::restoreOverrideCursor();
  }
  void RefreshControls() override { w_.UpdateControlStates(); }
  void IcpCharging(const std::string& text, bool visible) override {
    // The text is replaced only when the notice is shown, so hiding keeps the last text; frameICP_
    // comes from BuildWindow, so the window must be built before the cycle reports.
    if (auto* label = w_.frameICP_->findChild<QLabel*>("lblICP"); label && visible)
      label->setText(QString::fromStdString(text));
    w_.frameICP_->setVisible(visible);
  }

 private:
  frmMain& w_;
  bool busy_ = false;
};

frmMain::frmMain(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
  setObjectName("frmMain");
  // The operator must exist before the model, which takes it by reference.
  operator_ = std::make_unique<WindowOperator>(*this, *services_.messages);
  model_ = std::make_unique<Model>(*operator_, *services_.files, *services_.clock,
                                   services_.programFolder);
  // Without an injected machine the window owns one, and services_.machine then points at it for
  // every later user.
  if (!services_.machine) {
    ownMachine_ = std::make_unique<SimulatedMachine>();
    services_.machine = ownMachine_.get();
  }
  control_ = std::make_unique<AcquisitionControl>(*model_);
  // The hardware runner and its device selector are made here only when no runner is injected; the
  // selector is owned by the window.
  if (!services_.runner) {
    deviceSelector_ = std::make_unique<QtDeviceSelector>(this);
    services_.runner = MakeHardwareAcquisition(
        *model_, DesktopHardwareParts(*deviceSelector_, *services_.machine));
  }
  cycleHooks_ = std::make_unique<CycleHooks>(*this);
  // The hooks and the control's run state reach the runner before any start can happen.
  services_.runner->SetHooks(cycleHooks_.get());
  services_.runner->SetRunState(control_->State());
  if (!services_.hubServices.reportLauncher) {
    ownReportLauncher_ = std::make_unique<DesktopReportLauncher>();
    services_.hubServices.reportLauncher = ownReportLauncher_.get();
  }
  // An injected factory may make a hub of another type, which is why ShowSimulatedMachine checks
  // the hub's type before asking for its solution.
  if (services_.makeHub) {
    hub_ = services_.makeHub(*model_, this);
  } else {
    hub_ = std::make_unique<MainWindowHub>(*model_, this, static_cast<HubOwner&>(*this),
                                           services_.hubServices);
  }
  ops_ = std::make_unique<BalanceOperations>(*model_, control_->State(),
                                             static_cast<StepWindows&>(*this));
  // Widgets come before menus; the plots' context menus look up mnuPUplotCopy_ only when clicked,
  // after BuildMenus has made it.
  BuildWindow();
  BuildMenus();
}

frmMain::~frmMain() = default;

// ---------------------------------------------------------------- layout

void frmMain::BuildWindow() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  auto* toolbar = addToolBar("Toolbar1");
  toolbar->setObjectName("Toolbar1");
  toolbar->setMovable(false);
  const auto toolButton = [&](const char* name, const char* text, QStyle::StandardPixmap icon) {
    auto* b = new QPushButton(style()->standardIcon(icon), text, toolbar);
    b->setObjectName(name);
    b->setFlat(true);
    // With no focus, clicking a toolbar button leaves keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    toolbar->addWidget(b);
    return b;
  };
  cmdToolkit_ = toolButton("cmdToolkit", "Toolkit", QStyle::SP_FileDialogDetailedView);
  cmdMTG_ = toolButton("cmdMTG", "Machine", QStyle::SP_DesktopIcon);
  cmdComments_ = toolButton("cmdComments", "Comments", QStyle::SP_FileDialogContentsView);
  cmdLView_ = toolButton("cmdLView", "Projects", QStyle::SP_DirOpenIcon);
  cmdLView_->setToolTip("Orvella Projects");
  // Each toolbar button acts as the Window menu item of the same index: 4 the toolkit, 5 the
  // machine graphic, 6 the comments and 8 the projects.
  connect(cmdToolkit_, &QPushButton::clicked, this, [this] { mnuWindow_Click(4); });
  connect(cmdMTG_, &QPushButton::clicked, this, [this] { mnuWindow_Click(5); });
  connect(cmdComments_, &QPushButton::clicked, this, [this] { mnuWindow_Click(6); });
  connect(cmdLView_, &QPushButton::clicked, this, [this] { mnuWindow_Click(8); });

  plots_ = new PlotArea(*model_, central);
  for (QWidget* plot : {plots_->cwgPolar(), plots_->cwgTime(), plots_->cwgSpec()}) {
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this,
            [this, plot](const QPoint& at) { mnuPUplotCopy_->popup(plot->mapToGlobal(at)); });
  }
  connect(plots_->cmdApplyRunOut(), &QPushButton::clicked, this,
          [this] { cmdApplyRunOut_Click(); });

  // The data frame: the grid with the sensor-excitation note beside it.
  frameVibData_ = new QFrame(central);
  frameVibData_->setObjectName("frameVibData");
  frameVibData_->setFrameShape(QFrame::StyledPanel);
  gridData_ = new DataGridView(*model_, frameVibData_);
  // A value typed into the grid shows in the plots and the run summary.
  gridData_->SetValueStored([this] {
    PlotTheData();
    if (IsRunStep(*model_, model_->RunData.CurrentStep)) SetRunTitle(CurrentRunTitle(*model_));
  });
  frameICP_ = new QFrame(frameVibData_);
  frameICP_->setObjectName("frameICP");
  auto* icp = new QVBoxLayout(frameICP_);
  auto* lblICP = new QLabel("NOTE:  ICP is charging, be afraid, be very afraid....", frameICP_);
  lblICP->setObjectName("lblICP");
  lblICP->setWordWrap(true);
  icp->addWidget(lblICP);
  // Hidden until the acquisition cycle reports the ICP supply charging through
  // CycleHooks::IcpCharging.
  frameICP_->hide();
  auto* vib = new QVBoxLayout(frameVibData_);
  vib->setContentsMargins(4, 4, 4, 4);
  vib->addWidget(gridData_, 1);
  vib->addWidget(frameICP_);

  // The control frame: operations list, buttons, switch and labels.
  frameControl_ = new QFrame(central);
  frameControl_->setObjectName("frameControl");
  frameControl_->setFrameShape(QFrame::StyledPanel);
  GridOPS_ = new QTableWidget(frameControl_);
  GridOPS_->setObjectName("GridOPS");
  GridOPS_->setToolTip("Balance Operations");
  GridOPS_->horizontalHeader()->hide();
  GridOPS_->verticalHeader()->hide();
  GridOPS_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridOPS_->setSelectionMode(QAbstractItemView::NoSelection);
  GridOPS_->setFocusPolicy(Qt::NoFocus);
  GridOPS_->setColumnCount(2);
  GridOPS_->setFixedWidth(GridPixels(GridOPS_, kOpsNumberWidth + kOpsCaptionWidth) + 22);
  // Clicks are handled per row; with selection off, the current step shows only through
  // MarkCurrentStep's background.
  connect(GridOPS_, &QTableWidget::cellClicked, this, [this](int row, int) { GridOPS_Click(row); });
  auto* opsTitle = new QLabel("Balance Operations", frameControl_);

  const auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, frameControl_);
    b->setObjectName(name);
    return b;
  };
  cmdAcqType_[0] = button("cmdAcqType_0", "Measure Vibration Data without Balancing");
  cmdAcqType_[1] = button("cmdAcqType_1", "Perform Balance Operations");
  cmdSave_ = button("cmdSave", "Save Data");
  cmdClearRun_ = button("cmdClearRun", "Clear Vibration Data");
  cmdClearALL_ = button("cmdClearALL", "Erase Vibration Data - ALL Runs ");
  cmdSaveRO_ = button("cmdSaveRO", "Save Runout Compensation Values (Slow Roll)");
  cmdPause_ = button("cmdPause", "Pause / Continue Acquisition");
  connect(cmdSave_, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdClearRun_, &QPushButton::clicked, this, [this] { cmdClearRun_Click(); });
  connect(cmdClearALL_, &QPushButton::clicked, this, [this] { cmdClearALL_Click(); });
  connect(cmdSaveRO_, &QPushButton::clicked, this, [this] { cmdSaveRO_Click(); });
  connect(cmdPause_, &QPushButton::clicked, this, [this] { PauseContinue(); });

  CWButton1_ = button("CWButton1", "OFF");
  // Checkable, so its pressed look shows the acquisition state; CWButton1_Click sets the check
  // from the model after each click.
  CWButton1_->setCheckable(true);
  CWButton1_->setMinimumHeight(44);
  CWButton1_->setMaximumWidth(220);
  connect(CWButton1_, &QPushButton::clicked, this, [this] { CWButton1_Click(); });
  auto* switchTitle = new QLabel("Acquisition Switch", frameControl_);
  switchTitle->setAlignment(Qt::AlignCenter);
  lblRPM_ = new QLabel(frameControl_);
  lblRPM_->setObjectName("lblRPM");
  lblDateTime_ = new QLabel(frameControl_);
  lblDateTime_->setObjectName("lblDateTime");
  lblStatus_ = new QLabel(frameControl_);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setWordWrap(true);
  // A long status text wraps in the switch's column instead of widening it
  // (and narrowing the data grid) while it shows.
  lblStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont big = lblRPM_->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  lblRPM_->setFont(big);
  for (QLabel* l : {lblRPM_, lblDateTime_, lblStatus_}) l->setAlignment(Qt::AlignCenter);

  auto* opsColumn = new QVBoxLayout;
  opsColumn->addWidget(opsTitle);
  opsColumn->addWidget(GridOPS_, 1);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {cmdAcqType_[0], cmdAcqType_[1], cmdSave_, cmdClearRun_, cmdClearALL_,
                         cmdSaveRO_, cmdPause_})
    buttons->addWidget(b);
  buttons->addStretch(1);
  auto* switchColumn = new QVBoxLayout;
  switchColumn->addWidget(switchTitle);
  switchColumn->addWidget(CWButton1_, 0, Qt::AlignHCenter);
  switchColumn->addWidget(lblRPM_);
  switchColumn->addStretch(1);
  switchColumn->addWidget(lblDateTime_);
  switchColumn->addWidget(lblStatus_);
  auto* control = new QHBoxLayout(frameControl_);
  control->setContentsMargins(6, 6, 6, 6);
  control->addLayout(opsColumn);
  control->addLayout(buttons);
  control->addLayout(switchColumn);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(frameVibData_, 1);
  bottom->addWidget(frameControl_);
  auto* all = new QVBoxLayout(central);
  all->setContentsMargins(6, 4, 6, 6);
  all->addWidget(plots_, 3);
  all->addLayout(bottom, 2);

  StartAcquisition_ = new QTimer(this);
  StartAcquisition_->setObjectName("StartAcquisition");
  StartAcquisition_->setSingleShot(true);
  // One shot per switch-on: CWButton1_Click starts it, switching off stops it before it fires, and
  // StartAcquisition_Timer stops it when it fires.
  StartAcquisition_->setInterval(kStartDelayMs);
  connect(StartAcquisition_, &QTimer::timeout, this, [this] { StartAcquisition_Timer(); });
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName("Timer1");
  connect(Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  // Steps the acquisition cycle from the event loop, one pass per tick.
  cycleTimer_ = new QTimer(this);
  cycleTimer_->setObjectName("AcquisitionCycle");
  // It runs only between a successful start and the pass at which the runner reports the cycle
  // over.
  cycleTimer_->setInterval(5);
  connect(cycleTimer_, &QTimer::timeout, this, [this] { CycleTick(); });
}

void frmMain::BuildMenus() {
  const auto item = [this](QMenu* menu, const QString& name, int index, const QString& text,
                           const QKeySequence& keys, auto handler) {
    auto* a = menu->addAction(text);
    a->setObjectName(QString("%1_%2").arg(name).arg(index));
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, [handler, index] { handler(index); });
    return a;
  };
  const auto separator = [](QMenu* menu) { return menu->addSeparator(); };

  auto* file = menuBar()->addMenu("&File");
  const auto fileClick = [this](int i) { mnuFile_Click(i); };
  mnuFile_[1] = item(file, "mnuFile", 1, "&New Orvella File...", QKeySequence("Ctrl+N"), fileClick);
  mnuFile_[2] =
      item(file, "mnuFile", 2, "&Open Orvella File...", QKeySequence("Ctrl+O"), fileClick);
  // Separators take their own indices in the arrays, so the remaining items keep their numbers.
  mnuFile_[3] = separator(file);
  mnuFile_[4] = item(file, "mnuFile", 4, "&Save Orvella File", QKeySequence("Ctrl+S"), fileClick);
  mnuFile_[5] = item(file, "mnuFile", 5, "Save &As...", {}, fileClick);
  mnuFile_[6] = separator(file);
  mnuFile_[7] = item(file, "mnuFile", 7, "&Print Screen...", QKeySequence("Ctrl+P"), fileClick);
  mnuFile_[8] = separator(file);
  // Items 9 to 13 start hidden and empty; EnableProjectCommands only touches those that have been
  // given text.
  for (int i = 9; i <= 13; ++i) {
    mnuFile_[i] = item(file, "mnuFile", i, "", {}, fileClick);
    mnuFile_[i]->setVisible(false);
  }
  mnuFile_[14] = separator(file);
  mnuFile_[15] = item(file, "mnuFile", 15, "E&xit", QKeySequence("Ctrl+Q"), fileClick);

  auto* edit = menuBar()->addMenu("&Edit");
  const auto editClick = [this](int i) { mnuEdit_Click(i); };
  mnuEdit_[1] = item(edit, "mnuEdit", 1, "&Configuration...", QKeySequence("Ctrl+Z"), editClick);
  mnuEdit_[2] = item(edit, "mnuEdit", 2, "&Display Preferences...", {}, editClick);
  mnuEdit_[3] = separator(edit);
  mnuEdit_[4] = item(edit, "mnuEdit", 4, "Copy Screen", QKeySequence("Ctrl+C"), editClick);
  mnuEdit_[5] = item(edit, "mnuEdit", 5, "Copy &Plot Window", {}, editClick);
  mnuEdit_[6] = item(edit, "mnuEdit", 6, "Copy &Vibration Data", {}, editClick);

  auto* acq = menuBar()->addMenu("&Control");
  const auto acqClick = [this](int i) { mnuACQ_Click(i); };
  mnuACQ_[1] =
      item(acq, "mnuACQ", 1, "&Start / Stop Acquisition", QKeySequence(Qt::Key_F5), acqClick);
  mnuACQ_[2] = item(acq, "mnuACQ", 2, "&Pause / Continue ACQ", {}, acqClick);
  mnuACQ_[3] = separator(acq);
  mnuACQ_[4] = item(acq, "mnuACQ", 4, "Save Balance Operation Data", {}, acqClick);

  auto* ops = menuBar()->addMenu("&Operations");
  // One hidden, checkable item per operation name; ShowOperationMenu sets their captions and
  // visibility for the current plane count.
  for (int i = 0; i < kOperationNames; ++i) {
    mnuTRun_[i] = item(ops, "mnuTRun", i, "", {}, [this](int k) { mnuTRun_Click(k); });
    mnuTRun_[i]->setCheckable(true);
    mnuTRun_[i]->setVisible(false);
  }

  auto* report = menuBar()->addMenu("&Report");
  const auto reportClick = [this](int i) { mnuReport_Click(i); };
  mnuReport_[1] = item(report, "mnuReport", 1, "Balance &Solution", {}, reportClick);
  // Disabled until SetBalanceReportEnabled turns it on.
  mnuReport_[1]->setEnabled(false);
  mnuReport_[2] = item(report, "mnuReport", 2, "Balance &Configuration", {}, reportClick);

  auto* window = menuBar()->addMenu("&Window");
  const auto windowClick = [this](int i) { mnuWindow_Click(i); };
  mnuWindow_[1] = item(window, "mnuWindow", 1, "Vibration &Data", {}, windowClick);
  mnuWindow_[2] = item(window, "mnuWindow", 2, "Balance &Weights", {}, windowClick);
  // Items 1 and 2 are never enabled here.
  mnuWindow_[1]->setEnabled(false);
  mnuWindow_[2]->setEnabled(false);
  mnuWindow_[3] = separator(window);
  mnuWindow_[4] = item(window, "mnuWindow", 4, "Balance &Toolkit", {}, windowClick);
  mnuWindow_[5] = item(window, "mnuWindow", 5, "Machine &Graphic", {}, windowClick);
  mnuWindow_[6] = item(window, "mnuWindow", 6, "User &Comments", {}, windowClick);
  mnuWindow_[7] = separator(window);
  mnuWindow_[8] = item(window, "mnuWindow", 8, "Orvella &Projects", {}, windowClick);
  mnuWindow_[9] = separator(window);
  mnuWindow_[10] = item(window, "mnuWindow", 10, "Machine &Simulator...", {}, windowClick);
  // Item 2 stays disabled; its check mark shows the trial-weights window.
  for (int i : {2, 4, 5, 6, 8}) mnuWindow_[i]->setCheckable(true);

  auto* help = menuBar()->addMenu("&Help");
  const auto helpClick = [this](int i) { mnuHelp_Click(i); };
  mnuHelp_[1] = item(help, "mnuHelp", 1, "&Orvella Help", {}, helpClick);
  mnuHelp_[2] = item(help, "mnuHelp", 2, "&What's This Help", {}, helpClick);
  mnuHelp_[3] = item(help, "mnuHelp", 3, "&About Orvella", {}, helpClick);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // F1 opens the What's This help, item 2 of the Help menu.
  connect(f1, &QShortcut::activated, this, [this] { mnuHelp_Click(2); });

  mnuPUplotCopy_ = new QMenu(this);
  mnuPUplotCopy_->setObjectName("mnuPUplotCopy");
  auto* copy = mnuPUplotCopy_->addAction("Copy &Plot Window");
  connect(copy, &QAction::triggered, this, [this] { CopyRegionToClipboard(plots_); });
  mnuPUmtgFile_ = new QMenu(this);
  mnuPUmtgFile_->setObjectName("mnuPUmtgFile");
  // Its actions are named mnuPUmtgFile_1 and mnuPUmtgFile_2, so PictureRemoveEnabledChanged can
  // find the remove item by name.
  item(mnuPUmtgFile_, "mnuPUmtgFile", 1, "Load Machine Picture", {},
       [this](int i) { mnuPUmtgFile_Click(i); });
  item(mnuPUmtgFile_, "mnuPUmtgFile", 2, "Remove Machine Picture", {},
       [this](int i) { mnuPUmtgFile_Click(i); });
}

QAction* frmMain::menuItem(const QString& menu, int index) const {
  // Returns null when no action has that name, e.g. for a separator, which is given no object
  // name.
  return findChild<QAction*>(QString("%1_%2").arg(menu).arg(index));
}

QWidget* frmMain::frameVibData() const {
  return frameVibData_;
}

void frmMain::SetToolTips() {
  CWButton1_->setToolTip("Acquisition ON/OFF");
  cmdPause_->setToolTip("Pause/Continue Data Acquisition");
  cmdToolkit_->setToolTip("Balance Toolkit Window");
  cmdComments_->setToolTip("User Comments Window");
  cmdMTG_->setToolTip("Machine Picture Window");
  plots_->cmdApplyRunOut()->setToolTip("Apply Runout Compensation");
}

void frmMain::ArrangeWindow() {
  // The data frame is as wide as its grid where the window allows.
  const QSize grid = gridData_->LayoutSize();
  // The grid may shrink to 150 pixels but never below its own layout height when that is smaller;
  // e.g. a layout of 400 pixels may shrink to 150, while one of 100 keeps its 100.
  gridData_->setMinimumHeight(std::min(grid.height(), 150));
}

// ---------------------------------------------------------------- start-up

void frmMain::Form_Load() {
  auto& m = *model_;
  // The hardware is reinitialised before the project is opened, and saving is allowed again after
  // any earlier suppression.
  services_.runner->ReinitHardware();
  control_->State().SetSuppressSave(false);
  // Set for the whole start-up and cleared just before the first-start hint and the child windows
  // are shown.
  initialising_ = true;
  setWindowTitle(Q(MainCaption()));
  setWindowState(windowState() | Qt::WindowMaximized);
  // Start-up begins at the initial run.
  m.RunData.CurrentStep = 0;

  control_->State().SetMeasureOnly(false);
  // No recent-projects file yet: this is the user's first start.
  const bool firstStart = !m.files().Exists(IniFileName(m));
  OpenLastProject(m);
  LoadSimulatedMachine();
  SetToolTips();
  Timer1_->setInterval(kDisplayTickMs);
  // Start-up always leaves the acquisition switch off; Timer1 starts only after its interval is
  // set.
  control_->State().Switch(false);
  UpdateControlStates();
  Timer1_->start();

  // Operation names are built before the list, the menu and the tooltips that read OpName.
  BuildOperationNames(m);
  FillOperationsList();
  SetStepToolTips("Erase Vibration Data - " + m.OpName[m.RunData.CurrentStep],
                  "Save Vibration Data - " + m.OpName[m.RunData.CurrentStep]);
  ApplyDisplayColours();
  ArrangeWindow();
  lblDateTime_->setText(Q(FormatDate(m.clock().Now().date)));
  UpdateRPM();

  ShowProjectNowOpen();

  initialising_ = false;
  if (firstStart) ShowFirstStartHint();
  // The picture and comments windows reopen when the saved layout marks them open.
  if (m.WindowLayout.PictureOpen) hub_->Show(ChildWindow::Picture);
  if (m.WindowLayout.CommentsOpen) hub_->Show(ChildWindow::Comments);
}

// A one-line hint at the bottom of the window on the first start, until the
// user closes it or switches acquisition on.
void frmMain::ShowFirstStartHint() {
  firstStartHint_ = new QWidget(this);
  firstStartHint_->setObjectName("firstStartHint");
  auto* row = new QHBoxLayout(firstStartHint_);
  row->setContentsMargins(4, 0, 4, 0);
  auto* text = new QLabel(
      "Welcome to Orvella. Press F5 or click the Acquisition Switch to acquire from the "
      "simulated analyser; Window > Machine Simulator changes the simulated rotor and its weights, "
      "Help > Orvella Help walks through a whole balance job.",
      firstStartHint_);
  text->setWordWrap(true);
  auto* close = new QToolButton(firstStartHint_);
  close->setObjectName("firstStartHintClose");
  close->setText("\u00D7");
  close->setToolTip("Hide this hint");
  close->setAutoRaise(true);
  row->addWidget(text, 1);
  row->addWidget(close);
  // Added with stretch 1, so the hint takes the status bar's full width.
  statusBar()->addWidget(firstStartHint_, 1);
  connect(close, &QToolButton::clicked, this, &frmMain::HideFirstStartHint);
}

void frmMain::HideFirstStartHint() {
  // A second call, such as at every later switch-on, does nothing.
  if (firstStartHint_ == nullptr) return;
  statusBar()->removeWidget(firstStartHint_);
  // Deleted later, because the call may come from the hint's own close button while its click is
  // still being handled.
  firstStartHint_->deleteLater();
  firstStartHint_ = nullptr;
  statusBar()->hide();
}

// ---------------------------------------------------------------- acquisition

void frmMain::CWButton1_Click() {
  auto& m = *model_;
  // The flags decide the state; the button's check, text and the pause colour are then set from
  // the model, not from the click.
  ToggleAcquisitionFlags(control_->State());
  CWButton1_->setChecked(m.Run().AcquisitionOn());
  CWButton1_->setText(m.Run().AcquisitionOn() ? "ON" : "OFF");
  if (m.Run().AcquisitionOn()) {
    SetButtonColour(cmdPause_, ColourOf(kGreen));
  } else {
    SetButtonColour(cmdPause_, QColor());
    lblStatus_->setText("Acquisition OFF");
  }
  if (m.Run().AcquisitionOn()) {
    HideFirstStartHint();
    // Acquisition starts after the single-shot delay rather than inside the click.
    StartAcquisition_->start();
  } else {
    StartAcquisition_->stop();
    // The running cycle sees the switch at its next pass and ends there.
    if (cycleTimer_->isActive()) CycleTick();
  }
  // Project commands follow the switch, as ProjectCommandsEnabled judges them.
  EnableProjectCommands();
  UpdateControlStates();
}

void frmMain::EnableProjectCommands() {
  const bool enabled = ProjectCommandsEnabled(*model_);
  for (QAction* a : {mnuEdit_[1], mnuFile_[1], mnuFile_[2], mnuFile_[5]}) a->setEnabled(enabled);
  for (QPushButton* b : cmdAcqType_) b->setEnabled(enabled);
  // Empty recent-project slots are left as they are.
  for (int i = 9; i <= 13; ++i)
    if (!mnuFile_[i]->text().isEmpty()) mnuFile_[i]->setEnabled(enabled);
}

void frmMain::PauseContinue() {
  ops_->PauseContinue();
}

void frmMain::PauseStateChanged(Long colour) {
  SetButtonColour(cmdPause_, ColourOf(colour));
}

void frmMain::StartAcquisition_Timer() {
  StartAcquisition_->stop();
  auto& m = *model_;
  control_->State().AcquisitionStarting();
  // On success the cycle timer begins stepping the runner.
  if (services_.runner->Start(m)) {
    cycleTimer_->start();
  } else if (!m.Run().AcquisitionOn()) {
    // The start failed: the switch shows off again.
    control_->State().AcquisitionStarting();
    // CWButton1_Click toggles the flags again and sets the switch, its colour and the project
    // commands from the model once more.
    CWButton1_Click();
  }
}

void frmMain::CycleTick() {
  // A false from the runner ends the cycle, and the timer stays stopped until the next successful
  // start.
  if (!services_.runner->Step(*model_)) cycleTimer_->stop();
}

void frmMain::Timer1_Timer() {
  auto& m = *model_;
  lblDateTime_->setText(Q(FormatDate(m.clock().Now().date)));
  // Plots, grid, run title and controls redraw only on the ticks DisplayTickRedraws allows; the
  // date and the RPM update on every tick.
  if (DisplayTickRedraws(m)) {
    PlotTheData();
    RefreshDataGrid();
    // The summary of the current run follows its data as the grid does.
    if (IsRunStep(m, m.RunData.CurrentStep)) SetRunTitle(CurrentRunTitle(m));
    UpdateControlStates();
  }
  UpdateRPM();
  // FinishDisplayTick comes last, after this tick's redraw decision has been used.
  FinishDisplayTick(control_->State());
}

void frmMain::UpdateRPM() {
  if (model_->Run().AcquisitionOn()) {
    lblRPM_->setText(Q(RpmLabelText(*model_)));
  } else {
    // While acquisition is off, the status label is set directly on each tick without going
    // through WindowOperator::SetStatus, so any other status text is replaced at the next tick.
    lblStatus_->setText("Acquisition OFF");
  }
}

void frmMain::UpdateControlStates() {
  // The rules live in the free function of the same name; this method only applies its result to
  // the widgets.
  const auto s = orvella::UpdateControlStates(*model_);
  cmdPause_->setEnabled(s.pauseEnabled);
  cmdSave_->setEnabled(s.saveEnabled);
  // The Control menu's save follows the button while acquiring.
  mnuACQ_[4]->setEnabled(s.saveEnabled || !model_->Run().AcquisitionOn());
  lblRPM_->setVisible(s.rpmVisible);
}

void frmMain::mnuACQ_Click(int index) {
  switch (index) {
    case 1:
      // The check is flipped first, as a click would do; CWButton1_Click then sets it again from
      // the model.
      CWButton1_->setChecked(!CWButton1_->isChecked());
      CWButton1_Click();
      break;
    case 2:
      PauseContinue();
      break;
    case 4:
      cmdSave_Click();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- shutdown

void frmMain::CloseChildWindows(bool keepProjects) {
  auto& m = *model_;
  // Project parts 1 and 2 are saved before the children close; saving stays suppressed while they
  // unload and is allowed again afterwards.
  SaveProjectParts(m, {1, 2});
  control_->State().SetSuppressSave(true);
  hub_->UnloadChildren(keepProjects);
  control_->State().SetSuppressSave(false);
  // The layout holds the main window's own choices too (the channels shown
  // in the plots, the run annotation): they are kept whether or not a child
  // window wrote the file.
  SaveWindowLayoutOnClose(m);
}

void frmMain::ShowSimulatedMachine() {
  // The simulator window deletes itself on close, so findChild finds it only while it is open;
  // otherwise a new one is made.
  auto* existing = findChild<frmSimMachine*>();
  if (!existing) {
    existing = new frmSimMachine(
        *model_, machine(),
        [this]() -> const BalanceSolution* {
          // With a hub of another type, the simulator gets a null solution.
          auto* hub = dynamic_cast<MainWindowHub*>(hub_.get());
          return hub ? &hub->solution() : nullptr;
        },
        [this] { SaveSimulatedMachine(); }, this);
    existing->setAttribute(Qt::WA_DeleteOnClose);
  }
  existing->ShowMachine();
  existing->show();
  // An existing window is refreshed and raised rather than duplicated.
  existing->raise();
}

std::string frmMain::SimulatedMachineFile() const {
  return model_->ProgramFolder + "/simulated-machine.json";
}

void frmMain::LoadSimulatedMachine() {
  const auto bytes = model_->files().ReadAll(SimulatedMachineFile());
  // A missing or damaged file leaves the machine as it is: it only holds
  // a practice rotor's state.
  if (bytes) machine().RestoreState(std::string(bytes->begin(), bytes->end()));
}

void frmMain::SaveSimulatedMachine() {
  const std::string text = machine().StateJson();
  // A failed write is told in the status line, and the machine keeps its state in memory.
  if (!model_->files().WriteAll(SimulatedMachineFile(), {text.begin(), text.end()}))
    model_->ui().SetStatus("Unable to save the machine simulator in " + SimulatedMachineFile() +
                           ".");
}

void frmMain::Form_Unload() {
  // closeEvent and any other caller may both reach this, but only the first call tears down.
  if (unloaded_) return;
  unloaded_ = true;
  auto& m = *model_;
  // Timers stop first, so no pending start or display tick follows the teardown.
  StartAcquisition_->stop();
  Timer1_->stop();
  CloseChildWindows();
  // The toolkit too, so that its inputs reach the window-layout file.
  hub_->Close(ChildWindow::Toolkit);
  // The runner is stopped only when acquisition is on; it is released after its device
  // configuration is saved.
  if (m.Run().AcquisitionOn()) services_.runner->Stop(m);
  cycleTimer_->stop();
  services_.runner->SaveDeviceConfig(m);
  services_.runner->Release(m);
}

void frmMain::closeEvent(QCloseEvent* event) {
  Form_Unload();
  // The close is always accepted, since unloading cannot refuse it.
  event->accept();
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show defers OwnerShown; later shows do not call it again.
  if (shownOnce_) return;
  shownOnce_ = true;
  // Once the window has its place on the screen (a maximised window gets it
  // after this event).
  QTimer::singleShot(0, this, [this] { hub_->OwnerShown(); });
}

// ---------------------------------------------------------------- operations

void frmMain::FillOperationsList() {
  const auto rows = OperationRows(*model_);
  // Rows are rebuilt from OperationRows on every call; with stored left false, each row index
  // equals its step number, which MarkCurrentStep relies on.
  GridOPS_->setRowCount(static_cast<int>(rows.size()));
  GridOPS_->setColumnWidth(0, GridPixels(GridOPS_, kOpsNumberWidth));
  GridOPS_->setColumnWidth(1, GridPixels(GridOPS_, kOpsCaptionWidth));
  for (int r = 0; r < GridOPS_->rowCount(); ++r) {
    GridOPS_->setRowHeight(r, GridPixels(GridOPS_, kOpsRowHeight));
    auto* number = new QTableWidgetItem(Q(rows[static_cast<std::size_t>(r)].number));
    number->setTextAlignment(Qt::AlignCenter);
    // The number column keeps the button colour; only the caption column changes colour with the
    // current step.
    number->setBackground(palette().color(QPalette::Button));
    auto* caption = new QTableWidgetItem(Q(rows[static_cast<std::size_t>(r)].caption));
    caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The table takes ownership of each item and deletes any item it replaces.
    GridOPS_->setItem(r, 0, number);
    GridOPS_->setItem(r, 1, caption);
  }
  // The fresh items have no marking yet, so the current step is marked again.
  MarkCurrentStep();
}

void frmMain::ShowOperationMenu() {
  const auto items = OperationMenuItems(*model_);
  for (int i = 0; i < kOperationNames; ++i) {
    mnuTRun_[i]->setText(Q(items[i].caption));
    mnuTRun_[i]->setVisible(items[i].visible);
    mnuTRun_[i]->setChecked(items[i].checked);
  }
}

void frmMain::MarkCurrentStep() {
  const int step = model_->RunData.CurrentStep;
  const int last = LastStep(*model_);
  // Menu items beyond the last step are never checked, even when CurrentStep points past it.
  for (int i = 0; i < kOperationNames; ++i) mnuTRun_[i]->setChecked(i <= last && i == step);
  for (int r = 0; r < GridOPS_->rowCount(); ++r)
    if (auto* cell = GridOPS_->item(r, 1))
      cell->setBackground(r == step ? ColourOf(kGreen) : QColor(Qt::white));
}

void frmMain::GridOPS_Click(int row) {
  // The row goes to the operations object unchanged.
  ops_->RowClicked(row);
}

void frmMain::mnuTRun_Click(int index) {
  ops_->GoToStep(index);
}

void frmMain::SetStepToolTips(const std::string& clearRun, const std::string& save) {
  cmdClearRun_->setToolTip(Q(clearRun));
  // In measure-only mode the save button's tooltip is left as it was.
  if (!model_->Run().MeasureOnly()) cmdSave_->setToolTip(Q(save));
}

void frmMain::SetClearRunEnabled(bool enabled) {
  cmdClearRun_->setEnabled(enabled);
}

void frmMain::SetRunTitle(const std::string& text) {
  plots_->lblPRun()->setText(Q(text));
}

void frmMain::cmdSave_Click() {
  ops_->cmdSave_Click();
}

void frmMain::WriteTrialRun() {
  ops_->WriteTrialRun();
}

void frmMain::cmdClearRun_Click() {
  ops_->cmdClearRun_Click();
}

void frmMain::cmdClearALL_Click() {
  ops_->cmdClearALL_Click();
}

void frmMain::cmdSaveRO_Click() {
  ops_->SaveRunout();
}

void frmMain::cmdApplyRunOut_Click() {
  ops_->ToggleRunoutComp();
}

void frmMain::RunoutCompChanged(bool on) {
  SetButtonColour(plots_->cmdApplyRunOut(), on ? ColourOf(kGreen) : QColor());
}

bool frmMain::WeightsWindowOpen() const {
  return hub_->IsOpen(ChildWindow::Weights);
}

bool frmMain::SolutionWindowOpen() const {
  return hub_->IsOpen(ChildWindow::Solution);
}

void frmMain::ShowWeightsWindow() {
  hub_->Show(ChildWindow::Weights);
}

void frmMain::CloseWeightsWindow() {
  hub_->Close(ChildWindow::Weights);
}

void frmMain::CloseSolutionWindow() {
  hub_->Close(ChildWindow::Solution);
}

bool frmMain::CheckSolutionData() {
  return SolutionDataComplete(*model_);
}

void frmMain::CalcBalanceSolution() {
  hub_->CalcBalanceSolution();
}

// ---------------------------------------------------------------- child windows

namespace {
// A widget's rectangle on the screen in twips, 15 to the pixel.
WindowRect ScreenTwips(const QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  // Returned as Height, Width, Top, Left; e.g. a widget 100 pixels high at x = 20 gives Height
  // 1500 and Left 300.
  return {w->height() * 15, w->width() * 15, at.y() * 15, at.x() * 15};
}
}  // namespace

WindowRect frmMain::VibDataFrameRect() const {
  return ScreenTwips(frameVibData_);
}

WindowRect frmMain::SpectrumGraphRect() const {
  return ScreenTwips(plots_->cwgSpec());
}

void frmMain::SetWeightsMenuChecked(bool checked) {
  mnuWindow_[2]->setChecked(checked);
}

void frmMain::SetBalanceReportEnabled(bool enabled) {
  mnuReport_[1]->setEnabled(enabled);
}

bool frmMain::ShowBalanceReport() {
  return hub_->ShowBalanceReport();
}

void frmMain::CopyPlotWindow() {
  CopyRegionToClipboard(plots_);
}

void frmMain::WindowMenuCheckChanged(int entry, bool checked) {
  // Entry 2 goes through SetWeightsMenuChecked; the separator at entry 7 is not checkable and is
  // skipped.
  if (entry == 2) return SetWeightsMenuChecked(checked);
  if (entry >= 4 && entry <= 8 && mnuWindow_[entry]->isCheckable())
    mnuWindow_[entry]->setChecked(checked);
}

void frmMain::PictureRemoveEnabledChanged(bool enabled) {
  // Found by its object name, so nothing happens if no such action exists.
  if (QAction* remove = menuItem("mnuPUmtgFile", 2)) remove->setEnabled(enabled);
}

// ---------------------------------------------------------------- displays

void frmMain::SetupDisplay() {
  plots_->SetupDisplay();
  // Plots first, then the grid, then the window arrangement that reads the grid's layout size.
  gridData_->SetupDataGrid();
  ArrangeWindow();
}

void frmMain::PlotTheData() {
  plots_->PlotTheData();
}

void frmMain::Refresh_DPrefs() {
  hub_->ApplyFrameColour(model_->DisplayPrefs.FrameColor);
  plots_->Refresh_DPrefs();
}

void frmMain::ApplyDisplayColours() {
  plots_->ApplyDisplayColours();
  hub_->ApplyFrameColour(model_->DisplayPrefs.FrameColor);
}

void frmMain::RefreshDataGrid() {
  gridData_->RefreshDataGrid();
}

}  // namespace orvella
