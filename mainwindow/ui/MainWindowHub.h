// The desktop program's window hub: it registers the child windows of the
// main window (toolkit, trial weights, solution, project browser, comments,
// machine picture) with their owner (ChildWindowOwner), which opens, places
// and closes them; it recolours them, runs their commands and runs the
// modal dialogs (configuration, display preferences, about). What the
// windows ask of the main window goes through HubOwner, which the main
// window implements.
#pragma once

#include <QPointer>
#include <memory>

#include "balance/BalanceCalcs.h"
#include "balance/BalanceExtras.h"
#include "config/core/ConfigSession.h"
#include "mainwindow/ui/ChildWindowOwner.h"
#include "mainwindow/ui/WindowHub.h"
#include "weights/ui/WindowHost.h"

namespace orvella {

class Clipboard;
class HelpLauncher;
class ReportLauncher;
class frmBWeights;
class frmComments;
class frmListView;
class frmMTG;
class frmSolution;
class frmToolkit;
namespace auxiliary {
class ProgramLauncher;
}

// The main window as its child windows and dialogs see it: the trial
// weights and solution windows' host, the configuration dialog's hooks, and
// the notices of the auxiliary windows.
class HubOwner : public WeightsWindowHost, public ConfigHooks {
 public:
  // A Window-menu entry (2 weights, 4 toolkit, 5 picture, 6 comments, 8
  // projects) changes its check mark because its window opened or closed.
  virtual void WindowMenuCheckChanged(int entry, bool checked) = 0;
  // Item 2 of the main window's picture pop-up menu.
  virtual void PictureRemoveEnabledChanged(bool enabled) = 0;
  // The display preferences were accepted (OK or Apply).
  virtual void Refresh_DPrefs() = 0;
  // The main window's Help command with this item (F1 in a dialog).
  virtual void mnuHelp_Click(int index) = 0;
  // The project browser opens the project at `path`: before and after.
  virtual void BrowserProjectAboutToOpen(const std::string& path) = 0;
  virtual void BrowserProjectOpened() = 0;
};

// What the hub starts outside the program; tests pass recorders. A null
// entry means the desktop's own.
struct HubServices {
  ReportLauncher* reportLauncher = nullptr;        // report viewers of the solution window
  Clipboard* clipboard = nullptr;                  // the balance report text
  auxiliary::ProgramLauncher* programs = nullptr;  // the about window's system information
};

class MainWindowHub : public WindowHub {
 public:
  MainWindowHub(Project& m, ChildWindowOwner& windows, QWidget* owner, HubOwner& host,
                HubServices services = {});
  ~MainWindowHub() override;

  bool IsOpen(ChildWindow w) const override;
  void Show(ChildWindow w) override;
  void Close(ChildWindow w) override;
  void OwnerShown() override;
  void RestoreToolkit() override;
  void KeepToolkitPlace() override;
  void UnloadChildren(bool keepProjects = false) override;
  void ApplyFrameColour(Long colour) override;
  void SetupBWeights() override;

  void CalcBalanceSolution() override;
  bool ShowBalanceReport() override;
  std::string SolutionCoefficientsFile() const override;

  std::optional<ConfigChange> ShowConfiguration() override;
  void ShowDisplayPrefs() override;
  void ShowAbout() override;

  void PictureLoad() override;
  void PictureRemove() override;

  // The open windows, or null; for tests and screenshots.
  QWidget* Window(ChildWindow w) const;
  const BalanceSolution& solution() const { return solution_; }

 private:
  ChildWindowOwner& windows_;
  HubOwner& host_;
  HubServices services_;
  // The toolkit's help requests go to the main window's Help command.
  std::unique_ptr<HelpLauncher> toolkitHelp_;
  std::unique_ptr<ReportLauncher> ownReportLauncher_;
  std::unique_ptr<Clipboard> ownClipboard_;
  // The working state of the last solution; never stored.
  BalanceSolution solution_;
  BalanceExtras extras_;
  SolverOutcome outcome_;
  // Where the last solution's coefficients came from, when they were stored.
  std::optional<StoredCoefficients> storedSource_;
  std::string storedFile_;

  QPointer<frmToolkit> toolkit_;
  QPointer<frmBWeights> weights_;
  QPointer<frmSolution> solutionWindow_;
  QPointer<frmListView> projects_;
  QPointer<frmComments> comments_;
  QPointer<frmMTG> picture_;
  int configTab_ = 0;  // the configuration dialog's tab shown last
  // The toolkit's tab shown last and its rectangle, kept across restarts
  // in a file of the program's own (ToolkitPlace).
  int toolkitTab_ = 0;
  WindowRect toolkitRect_;
};

}  // namespace orvella
