/*
 * Builds the desktop program's window hub. The constructor registers one Entry per child window
 * with the ChildWindowOwner. Each entry holds a factory that creates the window, wires its signals
 * to HubOwner and stores it in a QPointer field, along with its Window-menu entry, its geometry
 * and, for some windows, a refresh. The owner then opens, raises and closes windows through those
 * entries, while the hub's other methods forward to the owner or act on whichever windows the
 * QPointers still hold. The solution, its extras and the source of any stored coefficients are
 * kept from CalcBalanceSolution until ShowBalanceReport, so the report describes the last solution
 * computed.
 */
#include "mainwindow/ui/MainWindowHub.h"

#include <QAction>
#include <QMenu>

#include "auxiliary/ui/frmAbout.h"
#include "auxiliary/ui/frmComments.h"
#include "auxiliary/ui/frmDisplayPrefs.h"
#include "auxiliary/ui/frmListView.h"
#include "auxiliary/ui/frmMTG.h"
#include "balance/BalanceReport.h"
#include "balance/ReportSections.h"
#include "config/ui/frmConfig.h"
#include "mainwindow/core/ToolkitPlace.h"
#include "mainwindow/ui/Desktop.h"
#include "toolkit/ui/HelpLauncher.h"
#include "toolkit/ui/frmToolkit.h"
#include "weights/ui/ReportLauncher.h"
#include "weights/ui/StoredColour.h"
#include "weights/ui/WeightsUi.h"
#include "weights/ui/frmBWeights.h"
#include "weights/ui/frmSolution.h"

namespace orvella {

namespace {

// The toolkit's F1: the help document through the main window, which finds
// it and tells the operator when it is missing.
class MainWindowHelp : public HelpLauncher {
 public:
  explicit MainWindowHelp(HubOwner& host) : host_(host) {}
  // The index the toolkit passes is ignored; the main window's Help command always runs with item
  // 2.
  void OpenHelp(int) override { host_.mnuHelp_Click(2); }

 private:
  HubOwner& host_;
};

}  // namespace

MainWindowHub::MainWindowHub(Project& m, ChildWindowOwner& windows, QWidget* owner, HubOwner& host,
                             HubServices services)
    : WindowHub(m, owner),
      windows_(windows),
      host_(host),
      services_(services),
      toolkitHelp_(std::make_unique<MainWindowHelp>(host)) {
  // A desktop launcher and clipboard are created only when none was passed in. services_ then
  // points at them, so later code can dereference both pointers without checks, and the
  // unique_ptrs keep them alive as long as the hub.
  if (!services_.reportLauncher) {
    ownReportLauncher_ = std::make_unique<DesktopReportLauncher>();
    services_.reportLauncher = ownReportLauncher_.get();
  }
  if (!services_.clipboard) {
    ownClipboard_ = std::make_unique<QtClipboard>();
    services_.clipboard = ownClipboard_.get();
  }
  // The windows' Window-menu changes and requests reach the main window.
  const auto menuCheck = [this](int entry, bool checked) {
    host_.WindowMenuCheckChanged(entry, checked);
  };
  ChildWindowOwner::Entry toolkit;
  toolkit.make = [this] {
    // The toolkit opens on toolkitTab_, and tabShown keeps that field current so that
    // KeepToolkitPlace saves the tab shown last.
    toolkit_ = new frmToolkit(m_, toolkitHelp_.get(), owner_, toolkitTab_);
    // Each connection uses the new window as its context object, so Qt drops the connection when
    // that window is destroyed.
    QObject::connect(toolkit_, &frmToolkit::tabShown, toolkit_,
                     [this](int tab) { toolkitTab_ = tab; });
    QObject::connect(toolkit_, &frmToolkit::toolkitClosed, toolkit_,
                     [this] { host_.WindowMenuCheckChanged(4, false); });
    return toolkit_.data();
  };
  toolkit.menuEntry = 4;
  toolkit.geometry = ToolkitGeometry(toolkitRect_);
  windows_.Add(ChildWindow::Toolkit, toolkit);

  ChildWindowOwner::Entry weights;
  weights.make = [this] { return weights_ = new frmBWeights(m_, host_, owner_); };
  // The refresh ignores its argument and works on weights_, which the factory set when it created
  // the window.
  weights.refresh = [this](QWidget*) { weights_->SetupBWeights(); };
  weights.menuEntry = 2;
  weights.closesWithProject = true;
  weights.geometry = WeightsGeometry(m_, host_);
  windows_.Add(ChildWindow::Weights, weights);

  ChildWindowOwner::Entry solution;
  solution.make = [this] {
    return solutionWindow_ =
               new frmSolution(m_, solution_, host_, *services_.reportLauncher, owner_);
  };
  solution.refresh = [this](QWidget*) { solutionWindow_->UpdateGridSolution(); };
  solution.closesWithProject = true;
  solution.geometry = SolutionGeometry(m_, host_);
  windows_.Add(ChildWindow::Solution, solution);

  ChildWindowOwner::Entry projects;
  projects.make = [this, menuCheck] {
    projects_ = new frmListView(m_, owner_);
    // The browser reports the path before it opens a project and reports again afterwards, so the
    // main window can act on both sides of the switch.
    QObject::connect(
        projects_, &frmListView::projectAboutToOpen, projects_,
        [this](const QString& path) { host_.BrowserProjectAboutToOpen(path.toStdString()); });
    QObject::connect(projects_, &frmListView::projectOpened, projects_,
                     [this] { host_.BrowserProjectOpened(); });
    QObject::connect(projects_, &frmListView::windowMenuCheckChanged, projects_, menuCheck);
    return projects_.data();
  };
  projects.menuEntry = 8;
  projects.closesWithProject = true;
  projects.geometry = BrowserGeometry(m_, owner_);
  windows_.Add(ChildWindow::Projects, projects);

  ChildWindowOwner::Entry comments;
  comments.make = [this, menuCheck] {
    comments_ = new frmComments(m_, owner_);
    QObject::connect(comments_, &frmComments::windowMenuCheckChanged, comments_, menuCheck);
    return comments_.data();
  };
  comments.menuEntry = 6;
  comments.closesWithProject = true;
  comments.geometry = CommentsGeometry(m_);
  windows_.Add(ChildWindow::Comments, comments);

  ChildWindowOwner::Entry picture;
  picture.make = [this, menuCheck] {
    picture_ = new frmMTG(m_, owner_);
    QObject::connect(picture_, &frmMTG::windowMenuCheckChanged, picture_, menuCheck);
    QObject::connect(picture_, &frmMTG::pictureRemoveEnabledChanged, picture_,
                     [this](bool enabled) { host_.PictureRemoveEnabledChanged(enabled); });
    // The window decided item 2 while it loaded, before it was connected.
    const auto items = picture_->mnuPUmtgFile()->actions();
    // Item 2 is index 1. A menu with fewer than two actions counts as disabled rather than being
    // indexed out of range.
    host_.PictureRemoveEnabledChanged(items.size() > 1 && items[1]->isEnabled());
    return picture_.data();
  };
  picture.menuEntry = 5;
  picture.closesWithProject = true;
  picture.geometry = PictureGeometry(m_);
  windows_.Add(ChildWindow::Picture, picture);
}

MainWindowHub::~MainWindowHub() = default;

QWidget* MainWindowHub::Window(ChildWindow w) const {
  return windows_.Window(w);
}

bool MainWindowHub::IsOpen(ChildWindow w) const {
  return windows_.IsOpen(w);
}

void MainWindowHub::Show(ChildWindow w) {
  windows_.Open(w);
}

void MainWindowHub::OwnerShown() {
  windows_.RaiseAll();
}

void MainWindowHub::RestoreToolkit() {
  // The saved tab and rectangle are taken before any opening, so a toolkit created here starts on
  // the saved tab. It opens only if the saved place says it was open.
  const ToolkitPlace place = LoadToolkitPlace(m_);
  toolkitTab_ = place.tab;
  toolkitRect_ = place.rect;
  if (place.open) Show(ChildWindow::Toolkit);
}

void MainWindowHub::KeepToolkitPlace() {
  // Saves whether the toolkit is open right now, together with the tab and rectangle the hub
  // holds.
  SaveToolkitPlace(m_, {IsOpen(ChildWindow::Toolkit), toolkitTab_, toolkitRect_});
}

void MainWindowHub::Close(ChildWindow w) {
  windows_.Close(w);
}

void MainWindowHub::UnloadChildren(bool keepProjects) {
  windows_.CloseAll(keepProjects);
}

void MainWindowHub::ApplyFrameColour(Long colour) {
  // Each window is recoloured only while its QPointer still holds it; a closed window reads as
  // null and is skipped.
  if (comments_) comments_->ApplyFrameColour(colour);
  if (picture_) picture_->ApplyFrameColour(colour);
  if (projects_) projects_->ApplyFrameColour(colour);
  // The weights and solution windows have no ApplyFrameColour of their own, so their background is
  // set through StoredColour.
  for (QWidget* w :
       {static_cast<QWidget*>(weights_.data()), static_cast<QWidget*>(solutionWindow_.data())})
    if (w) SetBackground(w, StoredColour(colour));
}

void MainWindowHub::SetupBWeights() {
  if (weights_) weights_->SetupBWeights();
}

void MainWindowHub::CalcBalanceSolution() {
  // The balancing options of the companion file (solver, weight limits)
  // apply to every solution the window shows.
  extras_ = LoadBalanceExtras(m_);
  // The stored source is cleared first, so an ordinary or failed solve never reports coefficients
  // left from an earlier stored solve.
  storedSource_.reset();
  bool solved = false;
  if (storedMode_ && storedMode_->on) {
    solved = CalcStoredModeSolution(m_, *storedMode_, extras_.solver, solution_, outcome_);
    // The coefficients and their file are recorded only when the stored solve succeeds.
    if (solved) {
      storedSource_ = storedMode_->coefficients;
      storedFile_ = storedMode_->file;
    }
  } else {
    solved = CalcSolutionWithExtras(m_, solution_, extras_, outcome_);
  }
  // The solution window is opened, or refreshed through its entry, only after a successful solve.
  if (solved) windows_.Open(ChildWindow::Solution);
}

std::string MainWindowHub::SolutionCoefficientsFile() const {
  // Returns an empty string unless the last solution came from stored coefficients, because
  // storedFile_ may still hold an older file.
  return storedSource_ ? storedFile_ : std::string{};
}

bool MainWindowHub::ShowBalanceReport() {
  // The report file is the project path with ".txt" appended.
  const std::string file = m_.ProjectPath + ".txt";
  // The report says where stored coefficients came from, as orvella-cli's
  // report does, ahead of the options' sections.
  const std::string sections =
      (storedSource_ ? CoefficientSourceSection(*storedSource_, storedFile_) : std::string{}) +
      ExtrasReportSections(m_, solution_, extras_, outcome_);
  if (WriteBalanceReport(m_, solution_, file, *services_.clipboard, sections)) return true;
  // On failure the operator is told the file name, and false tells the caller that no report
  // exists.
  m_.ui().ShowMessage("The balance report could not be written to\n" + file,
                      MessageIcon::Exclamation);
  return false;
}

std::optional<ConfigChange> MainWindowHub::ShowConfiguration() {
  // configTab_ is handed to the dialog so it can open on the tab shown last.
  return ShowConfigDialog(m_, host_, owner_, configTab_);
}

void MainWindowHub::ShowDisplayPrefs() {
  // The dialog lives on the stack and is modal, so its connections to the main window last only
  // while exec runs.
  frmDisplayPrefs dialog(m_, owner_);
  QObject::connect(&dialog, &frmDisplayPrefs::Refresh_DPrefs, &dialog,
                   [this] { host_.Refresh_DPrefs(); });
  QObject::connect(&dialog, &frmDisplayPrefs::helpRequested, &dialog,
                   [this](int item) { host_.mnuHelp_Click(item); });
  dialog.exec();
}

void MainWindowHub::ShowAbout() {
  frmAbout dialog(m_, owner_, services_.programs);
  dialog.exec();
}

void MainWindowHub::PictureLoad() {
  // The command is forwarded only while the picture window is open; otherwise it does nothing.
  if (IsOpen(ChildWindow::Picture)) picture_->PictureLoad();
}

void MainWindowHub::PictureRemove() {
  if (IsOpen(ChildWindow::Picture)) picture_->PictureRemove();
}

}  // namespace orvella
