// The one place through which the main window opens, closes and asks about
// its child windows and dialogs. Each window's own issue fills in its entry;
// until then an entry keeps only the open state, so the menus, tool-bar
// buttons and step changes that use it already behave as they will.
#pragma once

#include <optional>
#include <set>

#include "config/core/ConfigSession.h"
#include "mainwindow/core/StoredMode.h"
#include "model/Project.h"

class QWidget;

namespace orvella {

enum class ChildWindow {
  Weights,    // frmBWeights, trial weights of the step's plane
  Solution,   // frmSolution
  Toolkit,    // frmToolkit
  Projects,   // frmListView, the project browser
  Comments,   // frmComments
  Picture,    // frmMTG, the machine picture
  Simulator,  // frmSimMachine, the simulated machine
};

class WindowHub {
 public:
  WindowHub(Project& m, QWidget* owner) : m_(m), owner_(owner) {}
  virtual ~WindowHub() = default;

  virtual bool IsOpen(ChildWindow w) const { return open_.count(w) != 0; }
  // Shows the window modeless, owned by the main window.
  virtual void Show(ChildWindow w) { open_.insert(w); }
  virtual void Close(ChildWindow w) { open_.erase(w); }
  // The main window is on the screen now: the open windows (those reopened
  // at start-up were shown before it) stand above it, clear of its bars.
  virtual void OwnerShown() {}
  // At start-up: reopens the toolkit where and as it stood when the program
  // last quit.
  virtual void RestoreToolkit() {}
  // At quit, while the toolkit is still open: keeps whether it is open, its
  // place and its tab for the next start.
  virtual void KeepToolkitPlace() {}
  // CloseChildWindows: every loaded weights, comments, picture, solution and
  // project-browser window records its rectangle in the window layout and
  // unloads; Run().SuppressSave is set, so each keeps its open flag. The project
  // browser stays when it is the one opening another project.
  virtual void UnloadChildren(bool keepProjects = false) {
    for (auto w : {ChildWindow::Weights, ChildWindow::Comments, ChildWindow::Picture,
                   ChildWindow::Solution, ChildWindow::Projects})
      if (!(keepProjects && w == ChildWindow::Projects)) open_.erase(w);
  }
  // Recolours the open child windows with the frame colour.
  virtual void ApplyFrameColour(Long colour) { (void)colour; }
  // The trial-weights window rebuilds its grid after a configuration change.
  virtual void SetupBWeights() {}

  // Computes the balance solution and shows it in the solution window.
  virtual void CalcBalanceSolution() {}
  // The main window's stored-coefficient mode: while it is on, solutions
  // come from its coefficients. The mode belongs to the main window.
  void UseStoredMode(StoredCoefficientMode* mode) { storedMode_ = mode; }
  // The stored-coefficients file the last solution came from; empty for a
  // solution from the trial runs.
  virtual std::string SolutionCoefficientsFile() const { return {}; }
  // The balance report of the last solution (Report menu, solution window):
  // writes the report file and puts the report on the clipboard; false,
  // after telling the operator, when the file could not be written.
  virtual bool ShowBalanceReport() { return true; }

  // Modal dialogs.
  // The configuration dialog on the tab shown last; what it applied, or
  // empty when nothing was applied.
  virtual std::optional<ConfigChange> ShowConfiguration() { return std::nullopt; }
  virtual void ShowDisplayPrefs() {}  // calls Refresh_DPrefs on OK
  virtual void ShowAbout() {}

  // The machine picture window's pop-up commands.
  virtual void PictureLoad() {}
  virtual void PictureRemove() {}

 protected:
  Project& m_;
  QWidget* owner_;
  StoredCoefficientMode* storedMode_ = nullptr;

 private:
  std::set<ChildWindow> open_;
};

}  // namespace orvella
