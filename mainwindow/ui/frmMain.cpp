/*
 * Builds and drives the main window: the constructor makes the model with its operator, supplies a
 * simulated machine, an acquisition runner and a report launcher when the services lack them, then
 * the window hub, the step operations and the layout of plots, data grid, operations panel and
 * acquisition switch. Acquisition runs on three timers: StartAcquisition_ starts the runner after
 * a delay, cycleTimer_ steps the cycle every 5 ms until the runner's Step returns false, and
 * Timer1_ refreshes the clock, plots and grid. Button handlers mostly hand over to
 * BalanceOperations (ops_) or the hub, then repaint the operations list and control states from
 * the model. Form_Load opens the last project and starts the display timer; Form_Unload stops the
 * timers, closes the child windows and releases the hardware.
 */
#include "mainwindow/ui/frmMain.h"

#include "acquisition/core/SignalFaults.h"
#include "model/HardwareProfile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "acquisition/ui/frmDevSel.h"
#include "balance/RunDataCsv.h"
#include "mainwindow/core/AcquisitionControl.h"
#include "mainwindow/core/BalanceSeam.h"
#include "mainwindow/core/FileCommands.h"
#include "mainwindow/core/StepRules.h"
#include "mainwindow/ui/AcquisitionPanel.h"
#include "mainwindow/ui/DataGridArea.h"
#include "mainwindow/ui/DataGridView.h"
#include "mainwindow/ui/MainWindowHub.h"
#include "mainwindow/ui/OperationsPanel.h"
#include "mainwindow/ui/PlotArea.h"
#include "mainwindow/ui/SimulatedMachineWindow.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "weights/core/TrialWeightsOnMachine.h"
#include "weights/ui/ReportLauncher.h"

namespace orvella {

namespace {

// The colour is packed with red in the low byte, green in the next and blue in the third; e.g.
// 0x0000FF gives red 255 and 0x00FF00 gives green 255.
QColor ColourOf(Long bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// An invalid colour, such as a default QColor, clears the style sheet and returns the button to
// its normal look.
void SetButtonColour(QPushButton* b, const QColor& colour) {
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
  // Message boxes and yes/no questions pass straight to messages_; status texts and captions are
  // shown in this window and passed on as well.
  WindowOperator(frmMain& w, Operator& messages) : w_(w), messages_(messages) {}
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    messages_.ShowMessage(text, icon);
  }
  bool AskYesNo(const std::string& text, MessageIcon icon) override {
    return messages_.AskYesNo(text, icon);
  }
  void SetStatus(const std::string& text) override {
    // operator_ exists before model_, so while the Project is being constructed model_ is still
    // null and the text goes out unchanged.
    const std::string shown = w_.model_ ? StatusLineText(*w_.model_, text) : text;
    // acquisitionPanel_ is null until BuildWindow runs, so status texts sent earlier reach only
    // messages_.
    if (w_.acquisitionPanel_) w_.acquisitionPanel_->lblStatus()->setText(Q(shown));
    messages_.SetStatus(shown);
  }
  void SetCaption(const std::string& text) override {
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
  // A cycle that ends while still busy would otherwise leave the wait cursor in place after the
  // hooks are gone.
  ~CycleHooks() override { SetBusy(false); }
  void SetBusy(bool busy) override {
    // QApplication keeps a stack of override cursors; setting only on a real change keeps one push
    // per restore, so repeated SetBusy(true) calls cannot leave a cursor behind.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
      QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
      QApplication::restoreOverrideCursor();
  }
  void RefreshControls() override { w_.UpdateControlStates(); }
  void IcpCharging(const std::string& text, bool visible) override {
    w_.dataArea_->ShowIcpNote(text, visible);
  }

 private:
  frmMain& w_;
  bool busy_ = false;
};

// The order matters: the operator before the model that takes it, the machine before the hardware
// parts that use it, control_ before the runner gets its run state, and BuildWindow before the
// command table, which needs Toolbar1_.
frmMain::frmMain(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
  setObjectName("frmMain");
  operator_ = std::make_unique<WindowOperator>(*this, *services_.messages);
  model_ = std::make_unique<Project>(*operator_, *services_.files, *services_.clock,
                                     services_.programFolder);
  // A machine, runner or report launcher missing from the services is owned here and its pointer
  // put into services_, so the rest of the window always reads them from services_.
  if (!services_.machine) {
    ownMachine_ = std::make_unique<SimulatedMachine>();
    services_.machine = ownMachine_.get();
  }
  control_ = std::make_unique<AcquisitionControl>(*model_);
  if (!services_.runner) {
    deviceSelector_ = std::make_unique<QtDeviceSelector>(this);
    services_.runner = MakeHardwareAcquisition(
        *model_, DesktopHardwareParts(*deviceSelector_, *services_.machine));
  }
  cycleHooks_ = std::make_unique<CycleHooks>(*this);
  services_.runner->SetHooks(cycleHooks_.get());
  services_.runner->SetRunState(control_->State());
  if (!services_.hubServices.reportLauncher) {
    ownReportLauncher_ = std::make_unique<DesktopReportLauncher>();
    services_.hubServices.reportLauncher = ownReportLauncher_.get();
  }
  childWindows_ = std::make_unique<ChildWindowOwner>(
      this, [this](int entry, bool checked) { WindowMenuCheckChanged(entry, checked); });
  if (services_.makeHub) {
    hub_ = services_.makeHub(*model_, this);
  } else {
    hub_ = std::make_unique<MainWindowHub>(*model_, *childWindows_, this,
                                           static_cast<HubOwner&>(*this), services_.hubServices);
  }
  // The simulator is registered as a child window made on demand; its solution callback gives null
  // when the hub is not a MainWindowHub, and the window then reports that there is no solution.
  ChildWindowOwner::Entry simulator;
  simulator.make = [this] {
    auto* window = new frmSimMachine(
        *model_, machine(),
        [this]() -> const BalanceSolution* {
          auto* hub = dynamic_cast<MainWindowHub*>(hub_.get());
          return hub ? &hub->solution() : nullptr;
        },
        [this] { SaveSimulatedMachine(); }, this);
    window->ShowMachine();
    return window;
  };
  // refresh redraws a simulator window that is already open instead of building a new one.
  simulator.refresh = [](QWidget* window) { static_cast<frmSimMachine*>(window)->ShowMachine(); };
  simulator.toolWindow = false;
  childWindows_->Add(ChildWindow::Simulator, simulator);
  ops_ = std::make_unique<BalanceOperations>(*model_, control_->State(),
                                             static_cast<StepWindows&>(*this));
  hub_->UseStoredMode(&storedMode_);
  BuildWindow();
  commands_ = std::make_unique<CommandTable>(*this, *Toolbar1_, CommandRows());
}

frmMain::~frmMain() = default;

// ---------------------------------------------------------------- layout

void frmMain::BuildWindow() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  // Its buttons come from the command table.
  Toolbar1_ = addToolBar("Toolbar1");
  Toolbar1_->setObjectName("Toolbar1");
  Toolbar1_->setMovable(false);

  plots_ = new PlotArea(*model_, central);
  // The three plots open the PlotCopy menu at the click; commands_ does not exist yet here, but
  // the lambda only reads it on a later right-click.
  for (QWidget* plot : {plots_->cwgPolar(), plots_->cwgTime(), plots_->cwgSpec()}) {
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](const QPoint& at) {
      commands_->Menu(MenuId::PlotCopy)->popup(plot->mapToGlobal(at));
    });
  }
  connect(plots_->cmdApplyRunOut(), &QPushButton::clicked, this,
          [this] { cmdApplyRunOut_Click(); });

  // The data frame: the grid with the sensor-excitation note beside it.
  dataArea_ = new DataGridArea(*model_, central);
  // A value typed into the grid shows in the plots and the run summary.
  dataArea_->gridData()->SetValueStored([this] {
    PlotTheData();
    // Only run steps have a run title, so other steps leave the summary label as it is.
    if (IsRunStep(*model_, model_->RunData.CurrentStep)) SetRunTitle(CurrentRunTitle(*model_));
  });

  // The control frame: the operations with their buttons, and the switch.
  frameControl_ = new QFrame(central);
  frameControl_->setObjectName("frameControl");
  frameControl_->setFrameShape(QFrame::StyledPanel);
  operationsPanel_ = new OperationsPanel(frameControl_);
  acquisitionPanel_ = new AcquisitionPanel(frameControl_);
  auto* control = new QHBoxLayout(frameControl_);
  control->setContentsMargins(6, 6, 6, 6);
  control->addWidget(operationsPanel_);
  control->addWidget(acquisitionPanel_);
  auto* ops = operationsPanel_;
  connect(ops->GridOPS(), &QTableWidget::cellClicked, this,
          [this](int row, int) { GridOPS_Click(row); });
  connect(ops->cmdSave(), &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  // Buttons 1 and 2 go to cmdAcqType_Click: 1 leaves the stored-coefficient mode and 2 enters it.
  for (int i : {1, 2})
    connect(ops->cmdAcqType(i), &QPushButton::clicked, this, [this, i] { cmdAcqType_Click(i); });
  connect(ops->cmdClearRun(), &QPushButton::clicked, this, [this] { cmdClearRun_Click(); });
  connect(ops->cmdClearALL(), &QPushButton::clicked, this, [this] { cmdClearALL_Click(); });
  connect(ops->cmdSaveRO(), &QPushButton::clicked, this, [this] { cmdSaveRO_Click(); });
  connect(ops->cmdPause(), &QPushButton::clicked, this, [this] { PauseContinue(); });
  connect(acquisitionPanel_->CWButton1(), &QPushButton::clicked, this,
          [this] { CWButton1_Click(); });
  connect(acquisitionPanel_->cmdSelectDevice(), &QPushButton::clicked, this,
          [this] { SelectDevice(); });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(dataArea_, 1);
  bottom->addWidget(frameControl_);
  auto* all = new QVBoxLayout(central);
  all->setContentsMargins(6, 4, 6, 6);
  all->addWidget(plots_, 3);
  all->addLayout(bottom, 2);

  StartAcquisition_ = new QTimer(this);
  StartAcquisition_->setObjectName("StartAcquisition");
  StartAcquisition_->setSingleShot(true);
  // Single shot with kStartDelayMs: switching on waits that long before the runner starts, and
  // switching off within the delay stops the timer so no start is made.
  StartAcquisition_->setInterval(kStartDelayMs);
  connect(StartAcquisition_, &QTimer::timeout, this, [this] { StartAcquisition_Timer(); });
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName("Timer1");
  connect(Timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  // Steps the acquisition cycle from the event loop, one pass per tick.
  cycleTimer_ = new QTimer(this);
  cycleTimer_->setObjectName("AcquisitionCycle");
  // The cycle timer runs only between a successful start and the pass whose Step returns false.
  cycleTimer_->setInterval(5);
  connect(cycleTimer_, &QTimer::timeout, this, [this] { CycleTick(); });
}

// The menu is found by its name; an unknown name gives null rather than an action.
QAction* frmMain::menuItem(const QString& menu, int index) const {
  MenuId id{};
  return CommandTable::MenuOfName(menu, id) ? commands_->Action(id, index) : nullptr;
}

QWidget* frmMain::frameVibData() const {
  return dataArea_;
}

DataGridView* frmMain::gridData() const {
  return dataArea_->gridData();
}

QTableWidget* frmMain::GridOPS() const {
  return operationsPanel_->GridOPS();
}

void frmMain::SetToolTips() {
  acquisitionPanel_->CWButton1()->setToolTip("Acquisition ON/OFF");
  operationsPanel_->cmdPause()->setToolTip("Pause/Continue Data Acquisition");
  commands_->Button(MenuId::Window, 4)->setToolTip("Balance Toolkit Window");
  commands_->Button(MenuId::Window, 6)->setToolTip("User Comments Window");
  commands_->Button(MenuId::Window, 5)->setToolTip("Machine Picture Window");
  plots_->cmdApplyRunOut()->setToolTip("Apply Runout Compensation");
}

// The minimum height is the grid's own layout height capped at 150: a grid wanting 400 px gets
// 150, one wanting 100 px gets 100.
void frmMain::ArrangeWindow() {
  // The data frame is as wide as its grid where the window allows.
  const QSize grid = gridData()->LayoutSize();
  gridData()->setMinimumHeight(std::min(grid.height(), 150));
}

// ---------------------------------------------------------------- start-up

void frmMain::Form_Load() {
  auto& m = *model_;
  services_.runner->ReinitHardware();
  // Saving is allowed again before the project is opened, so what Form_Load changes can be kept.
  control_->State().SetSuppressSave(false);
  // initialising_ covers opening the project and building the display, and is cleared before the
  // first-start hint and the child windows appear.
  initialising_ = true;
  setWindowTitle(Q(MainCaption()));
  setWindowState(windowState() | Qt::WindowMaximized);
  // The program always opens on step 0, before the last project is read.
  m.RunData.CurrentStep = 0;

  control_->State().SetMeasureOnly(false);
  // No recent-projects file yet: this is the user's first start.
  const bool firstStart = !m.files().Exists(IniFileName(m));
  const std::string refusal = OpenLastProject(m);
  // The last project's file is not a project's: it is left as it is and a
  // copy or a new project is opened in its place.
  if (!refusal.empty()) OfferRefusedProject(refusal, m.ProjectPath, false);
  LoadSimulatedMachine();
  SetToolTips();
  Timer1_->setInterval(kDisplayTickMs);
  control_->State().Switch(false);
  UpdateControlStates();
  Timer1_->start();

  BuildOperationNames(m);
  FillOperationsList();
  // The step tool tips name the step in RunData.CurrentStep after the project was opened.
  SetStepToolTips("Erase Vibration Data - " + m.OpName[m.RunData.CurrentStep],
                  "Save Vibration Data - " + m.OpName[m.RunData.CurrentStep]);
  ApplyDisplayColours();
  ArrangeWindow();
  acquisitionPanel_->lblDateTime()->setText(Q(FormatDate(m.clock().Now().date)));
  UpdateRPM();

  ShowProjectNowOpen();
  ShowDeviceInUse();

  initialising_ = false;
  if (firstStart) ShowFirstStartHint();
  // Picture and comments reopen from the layout's open flags; the toolkit restores its own place,
  // open state and tab.
  if (m.WindowLayout.PictureOpen) hub_->Show(ChildWindow::Picture);
  if (m.WindowLayout.CommentsOpen) hub_->Show(ChildWindow::Comments);
  hub_->RestoreToolkit();
}

// A one-line hint at the bottom of the window on the first start, until the
// user closes it or switches acquisition on.
void frmMain::ShowFirstStartHint() {
  // The hint fills the status bar with stretch 1 and wraps, so its sentence stays on screen at any
  // window width.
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
  statusBar()->addWidget(firstStartHint_, 1);
  connect(close, &QToolButton::clicked, this, &frmMain::HideFirstStartHint);
}

void frmMain::HideFirstStartHint() {
  // Returns at once when no hint is shown, so each later switch-on that calls this changes
  // nothing.
  if (firstStartHint_ == nullptr) return;
  statusBar()->removeWidget(firstStartHint_);
  // deleteLater, because the close button is a child of the hint and deleting the hint at once
  // would destroy the button inside its own clicked signal.
  firstStartHint_->deleteLater();
  firstStartHint_ = nullptr;
  // The status bar is hidden as a whole once the hint goes.
  statusBar()->hide();
}

// ---------------------------------------------------------------- acquisition

void frmMain::CWButton1_Click() {
  auto& m = *model_;
  // The flags flip first; everything below follows m.Run().AcquisitionOn() rather than the
  // button's checked state.
  ToggleAcquisitionFlags(control_->State());
  acquisitionPanel_->ShowSwitch(m.Run().AcquisitionOn());
  if (m.Run().AcquisitionOn()) {
    SetButtonColour(operationsPanel_->cmdPause(), ColourOf(kGreen));
  } else {
    SetButtonColour(operationsPanel_->cmdPause(), QColor());
    acquisitionPanel_->lblStatus()->setText("Acquisition OFF");
  }
  if (m.Run().AcquisitionOn()) {
    HideFirstStartHint();
    StartAcquisition_->start();
  } else {
    StartAcquisition_->stop();
    // The running cycle sees the switch at its next pass and ends there.
    if (cycleTimer_->isActive()) CycleTick();
  }
  EnableProjectCommands();
  UpdateControlStates();
}

void frmMain::EnableProjectCommands() {
  const bool enabled = ProjectCommandsEnabled(*model_);
  commands_->SetProjectCommandsEnabled(enabled);
  for (int i : {0, 1, 2}) operationsPanel_->cmdAcqType(i)->setEnabled(enabled);
  // The device is chosen only while acquisition is off.
  Item(MenuId::Control, 5)->setEnabled(enabled);
  acquisitionPanel_->cmdSelectDevice()->setEnabled(enabled);
}

void frmMain::ShowDeviceInUse() {
  auto& m = *model_;
  // A front-end hardware profile has no device to choose: the panel gets an empty device name and
  // shows it as not choosable.
  const bool choosable = !HardwareProfileOf(m.ProjectSetup.Analyzer.Hardware).FrontEnd();
  acquisitionPanel_->ShowDevice(choosable ? services_.runner->DeviceInUse(m) : std::string(),
                                choosable);
}

void frmMain::SelectDevice() {
  auto& m = *model_;
  if (m.Run().AcquisitionOn()) return;
  services_.runner->SelectDevice(m);
  ShowDeviceInUse();
}

std::string frmMain::SaveRefusal() const {
  if (!model_->Run().AcquisitionOn()) return {};
  // With acquisition off there is nothing to refuse; while acquiring the runner's signal quality
  // decides, and any non-empty text keeps saving disabled in UpdateControlStates.
  return RunRefusal(services_.runner->Quality());
}

void frmMain::PauseContinue() {
  ops_->PauseContinue();
}

void frmMain::PauseStateChanged(Long colour) {
  SetButtonColour(operationsPanel_->cmdPause(), ColourOf(colour));
}

void frmMain::StartAcquisition_Timer() {
  StartAcquisition_->stop();
  auto& m = *model_;
  // On a successful start the cycle timer takes over; when the start failed and the model already
  // says off, the switch handler runs once more so the window's switch, pause button and commands
  // match the model again.
  control_->State().AcquisitionStarting();
  if (services_.runner->Start(m)) {
    cycleTimer_->start();
  } else if (!m.Run().AcquisitionOn()) {
    // The start failed: the switch shows off again.
    control_->State().AcquisitionStarting();
    CWButton1_Click();
  }
  ShowDeviceInUse();
}

void frmMain::CycleTick() {
  // Step returns true while the cycle goes on; the first false stops the timer.
  if (services_.runner->Step(*model_)) return;
  cycleTimer_->stop();
  // The switch is repainted only when the model says off while the button still shows on, that is
  // when the cycle ended by itself rather than through the switch.
  if (!model_->Run().AcquisitionOn() && acquisitionPanel_->CWButton1()->isChecked())
    ShowAcquisitionEnded();
}

void frmMain::ShowAcquisitionEnded() {
  // The flags already say off; only the window follows, so the next F5
  // starts a new acquisition instead of switching "off" into one.
  control_->State().Switch(false);
  acquisitionPanel_->ShowSwitch(false);
  SetButtonColour(operationsPanel_->cmdPause(), QColor());
  EnableProjectCommands();
  UpdateControlStates();
  ShowDeviceInUse();
}

void frmMain::Timer1_Timer() {
  auto& m = *model_;
  acquisitionPanel_->lblDateTime()->setText(Q(FormatDate(m.clock().Now().date)));
  // DisplayTickRedraws decides each tick whether the plots, grid and controls are redrawn; the
  // clock, the speed label and FinishDisplayTick run on every tick.
  if (DisplayTickRedraws(m)) {
    PlotTheData();
    RefreshDataGrid();
    // The summary of the current run follows its data as the grid does.
    if (IsRunStep(m, m.RunData.CurrentStep)) SetRunTitle(CurrentRunTitle(m));
    UpdateControlStates();
  }
  UpdateRPM();
  FinishDisplayTick(control_->State());
}

void frmMain::UpdateRPM() {
  if (model_->Run().AcquisitionOn()) {
    // While acquiring only the speed label changes; with acquisition off the status line is reset
    // to "Acquisition OFF" on each call.
    acquisitionPanel_->lblRPM()->setText(Q(RpmLabelText(*model_)));
  } else {
    acquisitionPanel_->lblStatus()->setText("Acquisition OFF");
  }
}

void frmMain::UpdateControlStates() {
  auto s = orvella::UpdateControlStates(*model_);
  // A run without a valid speed is never saved.
  s.saveEnabled = s.saveEnabled && SaveRefusal().empty();
  operationsPanel_->cmdPause()->setEnabled(s.pauseEnabled);
  operationsPanel_->cmdSave()->setEnabled(s.saveEnabled);
  // The Control menu's save follows the button while acquiring.
  Item(MenuId::Control, 4)->setEnabled(s.saveEnabled || !model_->Run().AcquisitionOn());
  acquisitionPanel_->lblRPM()->setVisible(s.rpmVisible);
}

// Control menu item 1 and F5: the switch flips its displayed state first.
void frmMain::ToggleAcquisitionSwitch() {
  QPushButton* onOff = acquisitionPanel_->CWButton1();
  // The button's checked state is flipped by hand because a menu item or F5 does not click it, and
  // CWButton1_Click does not set it.
  onOff->setChecked(!onOff->isChecked());
  CWButton1_Click();
}

// ---------------------------------------------------------------- shutdown

void frmMain::CloseChildWindows(bool keepProjects) {
  auto& m = *model_;
  // A value typed into the data grid and not yet committed is kept.
  gridData()->CommitEditor();
  SaveProjectParts(m, {1, 2});
  // SuppressSave is on only while the children unload, and off again before the window layout is
  // written below.
  control_->State().SetSuppressSave(true);
  hub_->UnloadChildren(keepProjects);
  control_->State().SetSuppressSave(false);
  // The layout holds the main window's own choices too (the channels shown
  // in the plots, the run annotation): they are kept whether or not a child
  // window wrote the file.
  SaveWindowLayoutOnClose(m);
}

void frmMain::ShowSimulatedMachine() {
  childWindows_->Open(ChildWindow::Simulator);
}

std::string frmMain::SimulatedMachineFile() const {
  // The file lies in the program folder, not in a project's, so the same simulated rotor is used
  // with whichever project is open.
  return model_->ProgramFolder + "/simulated-machine.json";
}

void frmMain::LoadSimulatedMachine() {
  const auto bytes = model_->files().ReadAll(SimulatedMachineFile(), nullptr, kSettingsFileLimit);
  // A missing or damaged file leaves the machine as it is: it only holds
  // a practice rotor's state.
  if (bytes) machine().RestoreState(std::string(bytes->begin(), bytes->end()));
}

void frmMain::SaveSimulatedMachine() {
  const std::string text = machine().StateJson();
  // A failed write only reports on the status line; the machine keeps its state in memory.
  if (!model_->files().WriteAll(SimulatedMachineFile(), {text.begin(), text.end()}))
    model_->ui().SetStatus("Unable to save the machine simulator in " + SimulatedMachineFile() +
                           ".");
}

void frmMain::Form_Unload() {
  // unloaded_ makes every later call return at once, so the shutdown steps run a single time.
  if (unloaded_) return;
  unloaded_ = true;
  auto& m = *model_;
  StartAcquisition_->stop();
  Timer1_->stop();
  CloseChildWindows();
  // The toolkit too, so that its inputs reach the window-layout file; where
  // it stands and whether it is open are kept for the next start.
  hub_->KeepToolkitPlace();
  hub_->Close(ChildWindow::Toolkit);
  // The runner is stopped only while acquiring, and in every case its device configuration is
  // saved before it is released.
  if (m.Run().AcquisitionOn()) services_.runner->Stop(m);
  cycleTimer_->stop();
  services_.runner->SaveDeviceConfig(m);
  services_.runner->Release(m);
}

void frmMain::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // OwnerShown is queued only on the first show; singleShot with 0 runs it after the pending
  // events, once a maximised window has its final geometry.
  if (shownOnce_) return;
  shownOnce_ = true;
  // Once the window has its place on the screen (a maximised window gets it
  // after this event).
  QTimer::singleShot(0, this, [this] { hub_->OwnerShown(); });
}

// ---------------------------------------------------------------- operations

void frmMain::FillOperationsList() {
  // storedMode_.on chooses which steps get rows; MarkCurrentStep then marks the current step's row
  // and menu item.
  operationsPanel_->ShowRows(OperationRows(*model_, storedMode_.on));
  MarkCurrentStep();
}

void frmMain::ShowOperationMenu() {
  const auto items = OperationMenuItems(*model_, storedMode_.on);
  // Every one of the kOperationNames menu items gets its caption, visibility and check from
  // OperationMenuItems for the current mode.
  for (int i = 0; i < kOperationNames; ++i) {
    QAction* a = Item(MenuId::Operations, i);
    a->setText(Q(items[i].caption));
    a->setVisible(items[i].visible);
    a->setChecked(items[i].checked);
  }
}

void frmMain::MarkCurrentStep() {
  const int step = model_->RunData.CurrentStep;
  const int last = LastStep(*model_);
  for (int i = 0; i < kOperationNames; ++i)
    Item(MenuId::Operations, i)->setChecked(i <= last && i == step);
  operationsPanel_->MarkRow(RowOfStep(*model_, storedMode_.on, step));
  // Which trial weights belong on the machine at this step; nothing while
  // only measuring.
  operationsPanel_->ShowTrialWeights(
      model_->Run().MeasureOnly() ? "" : TrialWeightsOfStepText(*model_, step, storedMode_.on));
}

void frmMain::GridOPS_Click(int row) {
  // StepOfRow gives a negative value for a row that belongs to no step, and such a click is
  // ignored.
  const int step = StepOfRow(*model_, storedMode_.on, row);
  if (step >= 0) ops_->RowClicked(step);
}

void frmMain::cmdAcqType_Click(int index) {
  auto& m = *model_;
  if (index == 1) {
    // Leaving the mode does nothing when it is already off, so a second click changes nothing.
    if (!storedMode_.on) return;
    LeaveStoredMode(m, storedMode_);
    // The solution shown came from the stored coefficients.
    if (hub_->IsOpen(ChildWindow::Solution)) hub_->Close(ChildWindow::Solution);
    ShowStoredMode();
  } else if (index == 2) {
    // The file dialog opens in the folder of the last coefficients file, or in the project's
    // folder when there is none yet.
    const QString folder = QString::fromStdString(
        storedMode_.file.empty() ? FolderOfPath(m.ProjectPath) : FolderOfPath(storedMode_.file));
    const QString file = services_.desktop->AskCoefficientsFile(this, folder);
    // A cancelled dialog or a refused file leaves the mode and the open windows as they were.
    if (file.isEmpty() || !EnterStoredMode(m, storedMode_, file.toStdString())) return;
    if (hub_->IsOpen(ChildWindow::Weights)) hub_->Close(ChildWindow::Weights);
    if (hub_->IsOpen(ChildWindow::Solution)) hub_->Close(ChildWindow::Solution);
    ShowStoredMode();
  }
}

void frmMain::ShowStoredMode() {
  auto& m = *model_;
  ops_->SetStoredMode(storedMode_.on);
  operationsPanel_->ShowStoredMode(storedMode_.on, storedMode_.file);
  operationsPanel_->ShowRows(OperationRows(m, storedMode_.on));
  ShowOperationMenu();
  // Turning the mode on while on a step it does not have moves to step 0; otherwise the current
  // step is only marked again.
  if (storedMode_.on && !IsStoredModeStep(m, m.RunData.CurrentStep))
    ops_->GoToStep(0);
  else
    MarkCurrentStep();
}

void frmMain::mnuTRun_Click(int index) {
  commands_->Run(MenuId::Operations, index);
}

void frmMain::SetStepToolTips(const std::string& clearRun, const std::string& save) {
  operationsPanel_->cmdClearRun()->setToolTip(Q(clearRun));
  // While only measuring, the save button keeps the tool tip it had.
  if (!model_->Run().MeasureOnly()) operationsPanel_->cmdSave()->setToolTip(Q(save));
}

void frmMain::SetClearRunEnabled(bool enabled) {
  operationsPanel_->cmdClearRun()->setEnabled(enabled);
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
  // The run summary shows the cleared run.
  SetRunTitle(CurrentRunTitle(*model_));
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
  // Stored coefficients need no trial runs or trial weights.
  return storedMode_.on ? CheckStoredSolutionData(*model_) : SolutionDataComplete(*model_);
}

void frmMain::CalcBalanceSolution() {
  // The hub computes and shows the solution; marking the step again updates the trial weights text
  // under the list.
  hub_->CalcBalanceSolution();
  // The solution window's keep column may have changed a plane's choice.
  MarkCurrentStep();
}

void frmMain::KeepTrialWeightChanged() {
  MarkCurrentStep();
}

// ---------------------------------------------------------------- child windows

namespace {
// A widget's rectangle on the screen in twips, 15 to the pixel.
WindowRect ScreenTwips(const QWidget* w) {
  // e.g. a widget 200 px wide and 100 px high at screen point (10, 20) gives height 1500, width
  // 3000, top 300 and left 150.
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return {w->height() * 15, w->width() * 15, at.y() * 15, at.x() * 15};
}
}  // namespace

WindowRect frmMain::VibDataFrameRect() const {
  return ScreenTwips(dataArea_);
}

std::string frmMain::SolutionCoefficientsFile() const {
  return hub_->SolutionCoefficientsFile();
}

WindowRect frmMain::SpectrumGraphRect() const {
  return ScreenTwips(plots_->cwgSpec());
}

void frmMain::SetWeightsMenuChecked(bool checked) {
  Item(MenuId::Window, 2)->setChecked(checked);
}

void frmMain::SetBalanceReportEnabled(bool enabled) {
  Item(MenuId::Report, 1)->setEnabled(enabled);
}

bool frmMain::ShowBalanceReport() {
  return hub_->ShowBalanceReport();
}

void frmMain::CopyPlotWindow() {
  CopyRegionToClipboard(plots_);
}

void frmMain::WindowMenuCheckChanged(int entry, bool checked) {
  // Entry 2 is the weights window's item; entries 4 to 8 are checked only when their action is
  // checkable, and any other entry is ignored.
  if (entry == 2) return SetWeightsMenuChecked(checked);
  if (QAction* a = entry >= 4 && entry <= 8 ? Item(MenuId::Window, entry) : nullptr;
      a && a->isCheckable())
    a->setChecked(checked);
}

void frmMain::PictureRemoveEnabledChanged(bool enabled) {
  Item(MenuId::PictureFile, 2)->setEnabled(enabled);
}

// ---------------------------------------------------------------- displays

void frmMain::SetupDisplay() {
  plots_->SetupDisplay();
  gridData()->SetupDataGrid();
  ArrangeWindow();
}

void frmMain::PlotTheData() {
  plots_->PlotTheData();
}

void frmMain::Refresh_DPrefs() {
  // The child windows take the frame colour before the plots refresh; ApplyDisplayColours does the
  // same two things in the other order.
  hub_->ApplyFrameColour(model_->DisplayPrefs.FrameColor);
  plots_->Refresh_DPrefs();
}

void frmMain::ApplyDisplayColours() {
  plots_->ApplyDisplayColours();
  hub_->ApplyFrameColour(model_->DisplayPrefs.FrameColor);
}

void frmMain::RefreshDataGrid() {
  gridData()->RefreshDataGrid();
}

void frmMain::ExportRunData() {
  Project& m = model();
  // The suggested name is the project path with ".csv" appended.
  const QString name = QFileDialog::getSaveFileName(this, "Export Run Data",
                                                    QString::fromStdString(m.ProjectPath + ".csv"),
                                                    "CSV files (*.csv);;All files (*)");
  if (name.isEmpty()) return;
  const std::string text = RunDataCsv(m);
  // A failed write tells the operator with the file system's error text; nothing else changes.
  if (!m.files().WriteAll(name.toStdString(), std::vector<std::uint8_t>(text.begin(), text.end())))
    m.ui().ShowMessage(SaveFailureText("the run data", name.toStdString(), m.files().WriteError()),
                       MessageIcon::Exclamation);
}

}  // namespace orvella
