// frmMain, the main window: start-up and shutdown, the acquisition switch
// and its timers, the operations list, the vibration data grid and the
// project, report and window commands. The procedure's rules live in the
// core (BalanceOperations, AcquisitionControl, DataGrid, FileCommands); the
// handlers here apply them to the widgets. The widgets are laid out by the
// plot area, the data area (DataGridArea), the operations and acquisition
// panels and the command table (menus, tool bar, keys); this class wires
// them to its handlers. Handler names follow the control_event scheme of
// the rest of the program.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "mainwindow/core/AcquisitionRunner.h"
#include "mainwindow/core/BalanceOperations.h"
#include "mainwindow/core/StoredMode.h"
#include "mainwindow/ui/ChildWindowOwner.h"
#include "mainwindow/ui/CommandTable.h"
#include "mainwindow/ui/Desktop.h"
#include "mainwindow/ui/MainWindowHub.h"
#include "mainwindow/ui/WindowHub.h"
#include "model/Project.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolBar;

namespace orvella {

class SimulatedMachine;
class AcquisitionPanel;
class DataGridArea;
class AcquisitionControl;
class DataGridView;
class OperationsPanel;
class PlotArea;

// What the main window is given: the operator's message boxes, the files,
// the clock, the per-user data folder, the desktop services and the
// acquisition cycle. Tests pass recorders and a stepped fake cycle.
struct MainWindowServices {
  Operator* messages = nullptr;
  FileStore* files = nullptr;
  Clock* clock = nullptr;
  std::string programFolder;
  DesktopServices* desktop = nullptr;
  std::unique_ptr<AcquisitionRunner> runner;
  // The help document; empty: the one HelpDocumentPath finds for the
  // program.
  std::string helpFile;
  // Makes the window hub; empty: the program's own (MainWindowHub).
  std::function<std::unique_ptr<WindowHub>(Project&, QWidget*)> makeHub;
  // The simulated machine behind the simulated analysers, owned by the
  // program; null: the window makes one of its own.
  SimulatedMachine* machine = nullptr;
  // The report viewers, clipboard and programs the program's own hub uses;
  // null entries: the desktop's.
  HubServices hubServices;
};

class frmMain : public QMainWindow, private StepWindows, private HubOwner {
 public:
  explicit frmMain(MainWindowServices services, QWidget* parent = nullptr);
  ~frmMain() override;

  void Form_Load();
  void Form_Unload();

  // Acquisition switch, pause, timers.
  void CWButton1_Click();
  void PauseContinue();
  void StartAcquisition_Timer();
  void Timer1_Timer();
  void UpdateRPM();
  void UpdateControlStates() override;
  // Control > Select Device... (and the acquisition panel's button): the
  // device selection now, while acquisition is off.
  void SelectDevice();
  // The acquisition panel names the device the next start reads from.
  void ShowDeviceInUse();
  // Saves the project's set-up and runs and closes the child windows, which
  // keep their open flags; the project browser stays when it asks.
  void CloseChildWindows(bool keepProjects = false);

  // Balance operations.
  void FillOperationsList();
  void GridOPS_Click(int row);
  void cmdSave_Click();
  void WriteTrialRun();
  void cmdClearRun_Click();
  void cmdClearALL_Click();
  void cmdSaveRO_Click();
  void cmdApplyRunOut_Click();
  // The mode buttons: 1 "Perform Balance Operations" returns to the
  // procedure, 2 "Balance from Stored Coefficients" asks for a coefficients
  // file and, when it fits the project, lists that mode's steps; 0 has no
  // action.
  void cmdAcqType_Click(int index);
  const StoredCoefficientMode& storedMode() const { return storedMode_; }

  // The plots' entry points and the data grid.
  void SetupDisplay();
  void PlotTheData() override;
  void Refresh_DPrefs() override;
  void RefreshDataGrid() override;
  // The display preferences' colours: the plots and the open child windows.
  void ApplyDisplayColours();

  // The menus' items by number, for the windows and tests that name them;
  // each runs its row of the command table.
  void mnuFile_Click(int index);
  void mnuEdit_Click(int index);
  void mnuACQ_Click(int index);
  void mnuTRun_Click(int index);
  void mnuReport_Click(int index);
  void mnuWindow_Click(int index);
  void mnuHelp_Click(int index) override;
  void mnuPUmtgFile_Click(int index);

  void PrintScreen();
  // File > Export Run Data: every run's speed and readings as CSV.
  void ExportRunData();
  void CopyScreen();
  // Puts the picture of a region of the window (the plots or the data) on
  // the clipboard.
  void CopyRegionToClipboard(QWidget* area);
  void ShowConfigReport();
  // The Simulated Machine window (Control menu).
  void ShowSimulatedMachine();
  SimulatedMachine& machine() { return *services_.machine; }
  // Prints the picture on one page, as large as the printable area allows.
  static void PrintPictureFitted(QPrinter& printer, const QImage& picture);

  Project& model() { return *model_; }
  WindowHub& hub() { return *hub_; }
  ChildWindowOwner& childWindows() { return *childWindows_; }
  BalanceOperations& operations() { return *ops_; }
  AcquisitionRunner& runner() { return *services_.runner; }
  DataGridView* gridData() const;
  QTableWidget* GridOPS() const;
  OperationsPanel* operationsPanel() const { return operationsPanel_; }
  AcquisitionPanel* acquisitionPanel() const { return acquisitionPanel_; }
  PlotArea* plots() const { return plots_; }
  QWidget* frameVibData() const;
  QAction* menuItem(const QString& menu, int index) const;
  const CommandTable& commands() const { return *commands_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The first show brings the child windows reopened at start-up above the
  // main window.
  void showEvent(QShowEvent* event) override;

 private:
  void ShowFirstStartHint();
  // The simulated machine's speed, unbalance and weights, kept beside the
  // recent-projects file so a practice job survives a restart.
  std::string SimulatedMachineFile() const;
  void LoadSimulatedMachine();
  void SaveSimulatedMachine();
  void HideFirstStartHint();
  QWidget* firstStartHint_ = nullptr;
  class WindowOperator;

  // StepWindows
  bool WeightsWindowOpen() const override;
  bool SolutionWindowOpen() const override;
  void ShowWeightsWindow() override;
  void CloseWeightsWindow() override;
  void CloseSolutionWindow() override;
  bool CheckSolutionData() override;
  void CalcBalanceSolution() override;
  void MarkCurrentStep() override;
  void SetStepToolTips(const std::string& clearRun, const std::string& save) override;
  void SetClearRunEnabled(bool enabled) override;
  void SetRunTitle(const std::string& text) override;
  void PauseStateChanged(Long colour) override;
  std::string SaveRefusal() const override;
  void RunoutCompChanged(bool on) override;

  // WeightsWindowHost
  WindowRect VibDataFrameRect() const override;
  WindowRect SpectrumGraphRect() const override;
  void SetWeightsMenuChecked(bool checked) override;
  void SetBalanceReportEnabled(bool enabled) override;
  bool ShowBalanceReport() override;
  void CopyPlotWindow() override;
  std::string SolutionCoefficientsFile() const override;
  void KeepTrialWeightChanged() override;

  // ConfigHooks
  void ForgetDeviceConfig(Project& m) override;
  void OpenHelp(int topic) override;

  // HubOwner
  void WindowMenuCheckChanged(int entry, bool checked) override;
  void PictureRemoveEnabledChanged(bool enabled) override;
  void BrowserProjectAboutToOpen(const std::string& path) override;
  void BrowserProjectOpened() override;

  void BuildWindow();
  // The command table: every menu item, tool-bar button and key with its
  // handler (frmMainCommands.cpp).
  std::vector<Command> CommandRows();
  void NewOrOpenProject(bool isNew);
  void OpenRecent(int index);
  void ExitProgram();
  void EditConfiguration();
  void ToggleAcquisitionSwitch();
  void OpenHelpDocument();
  void SetToolTips();
  void ShowOperationMenu();
  void ShowRecentProjects();
  void EnableProjectCommands();
  void CycleTick();
  // The cycle ended by itself (a recording ended, the device failed): the
  // switch shows off, as if the operator had switched it off.
  void ShowAcquisitionEnded();
  void AskProjectFile(bool isNew);
  // Offers a copy of what can be read of the refused project `damagedBase`
  // or a new project under another name until one is open; with
  // `canCancel` the operator may keep the project that is open instead.
  void OfferRefusedProject(const std::string& refusal, const std::string& damagedBase,
                           bool canCancel);
  void AfterProjectCommand();
  void ShowProjectNowOpen();
  // The list, the Operations menu and the mode button after the mode changed;
  // a current step the mode does not list goes to the initial run.
  void ShowStoredMode();
  void SaveProjectAs();
  void ToggleWindow(ChildWindow w, int menuIndex);
  QAction* Item(MenuId menu, int index) const { return commands_->Action(menu, index); }
  void ArrangeWindow();
  std::string HelpFile() const;

  MainWindowServices services_;
  // The program's own hardware paths: the device selection window they
  // show, and the window's side of the acquisition cycle.
  class CycleHooks;
  std::unique_ptr<DeviceSelector> deviceSelector_;
  std::unique_ptr<SimulatedMachine> ownMachine_;  // when the services give none
  // The report viewers when none is given: the configuration report's here,
  // the solution window's in the hub.
  std::unique_ptr<ReportLauncher> ownReportLauncher_;
  std::unique_ptr<CycleHooks> cycleHooks_;
  std::unique_ptr<WindowOperator> operator_;
  std::unique_ptr<Project> model_;
  // Owns the run state; made right after the model and gone before it.
  std::unique_ptr<AcquisitionControl> control_;
  // The operation "Balance from Stored Coefficients"; the hub solves from it,
  // so it is made before the hub and gone after it.
  StoredCoefficientMode storedMode_;
  std::unique_ptr<WindowHub> hub_;
  // Declared after the hub: its windows go first, as they refer to the hub.
  std::unique_ptr<ChildWindowOwner> childWindows_;
  std::unique_ptr<BalanceOperations> ops_;
  bool initialising_ = false;
  bool unloaded_ = false;
  bool shownOnce_ = false;

  PlotArea* plots_ = nullptr;
  DataGridArea* dataArea_ = nullptr;  // frameVibData
  QFrame* frameControl_ = nullptr;
  OperationsPanel* operationsPanel_ = nullptr;
  AcquisitionPanel* acquisitionPanel_ = nullptr;
  QTimer* StartAcquisition_ = nullptr;
  QTimer* Timer1_ = nullptr;
  QTimer* cycleTimer_ = nullptr;
  QToolBar* Toolbar1_ = nullptr;
  QImage picture1_;  // Picture1: the last screen capture

  std::unique_ptr<CommandTable> commands_;
};

}  // namespace orvella
