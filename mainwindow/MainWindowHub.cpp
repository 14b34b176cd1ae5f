#include "MainWindowHub.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include "BalanceReport.h"
#include "Desktop.h"
#include "HelpLauncher.h"
#include "ReportLauncher.h"
#include "StoredColour.h"
#include "WeightsUi.h"
#include "frmAbout.h"
#include "frmBWeights.h"
#include "frmComments.h"
#include "frmConfig.h"
#include "frmDisplayPrefs.h"
#include "frmListView.h"
#include "frmMTG.h"
#include "frmSolution.h"
#include "frmToolkit.h"

namespace orvella {

namespace {

// The Window-menu entry of each child window; 0: none.
int MenuEntryOf(ChildWindow w) {
  switch (w) {
    case ChildWindow::Weights:
      return 2;
    case ChildWindow::Toolkit:
      return 4;
    case ChildWindow::Picture:
      return 5;
    case ChildWindow::Comments:
      return 6;
    case ChildWindow::Projects:
      return 8;
    case ChildWindow::Solution:
      break;
  }
  return 0;
}

// The toolkit's F1: the help document through the main window, which finds
// it and tells the operator when it is missing.
class MainWindowHelp : public HelpLauncher {
 public:
  explicit MainWindowHelp(HubOwner& host) : host_(host) {}
  void OpenHelp(int) override { host_.mnuHelp_Click(2); }

 private:
  HubOwner& host_;
};

// Moves a shown window into the screen's free area where it would stand
// partly outside (a rectangle stored on a larger screen, or a window opened
// at a frame near the bottom of the main window).
void KeepOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  QPoint at = frame.topLeft();
  if (frame.right() > area.right()) at.rx() -= frame.right() - area.right();
  if (frame.bottom() > area.bottom()) at.ry() -= frame.bottom() - area.bottom();
  at.rx() = std::max(at.x(), area.left());
  at.ry() = std::max(at.y(), area.top());
  if (at != frame.topLeft()) window->move(at);
}

// A child window is a tool window owned by the main window (its Qt
// parent), so that the desktop keeps it above the main window: a click on
// the main window or a message box does not hide it. A plain Qt::Window
// with a parent is not marked transient for it on X11; a tool window is.
void Adopt(QWidget* window, QWidget* owner) {
  if (owner == nullptr) return;
  if (window->parentWidget() != owner || window->windowType() != Qt::Tool)
    window->setParent(owner, (window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
}

// The desktop keeps a tool window above the one it is transient for. Qt
// sets this when the window is made while the main window is on the screen;
// a window reopened at start-up is made before, so it is set again here.
void KeepAbove(QWidget* window, QWidget* owner) {
  QWindow* handle = window->windowHandle();
  QWindow* ownerHandle = owner != nullptr ? owner->windowHandle() : nullptr;
  if (handle != nullptr && ownerHandle != nullptr && handle->transientParent() != ownerHandle)
    handle->setTransientParent(ownerHandle);
}

// A window placed over the main window's menu and tool bar (a stored
// rectangle near the screen's corner) moves down to just below them.
void KeepClearOfBars(QWidget* window, QWidget* owner) {
  const auto* main = qobject_cast<const QMainWindow*>(owner);
  if (main == nullptr || !main->isVisible() || main->centralWidget() == nullptr) return;
  const QRect ownerFrame = main->frameGeometry();
  const int bars = main->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
  QRect frame = window->frameGeometry();
  // Just shown, the desktop has not framed it yet: it will get a title bar
  // like the main window's.
  if (frame == window->geometry())
    frame.setTop(frame.top() - (main->geometry().top() - ownerFrame.top()));
  const bool besideOwner = frame.right() < ownerFrame.left() || frame.left() > ownerFrame.right() ||
                           frame.bottom() < ownerFrame.top();
  if (frame.top() >= bars || besideOwner) return;
  window->move(window->pos() + QPoint(0, bars - frame.top()));
}

// Where a child window first shows: above the main window, clear of its
// bars, on the screen.
void PlaceShown(QWidget* window, QWidget* owner) {
  KeepAbove(window, owner);
  KeepClearOfBars(window, owner);
  KeepOnScreen(window);
}

// A window that closed is deleted later; one that is to be opened again
// is loaded afresh instead.
template <typename W>
void DropClosed(QPointer<W>& window) {
  if (window && !window->isVisible()) delete window.data();
}

}  // namespace

MainWindowHub::MainWindowHub(Model& m, QWidget* owner, HubOwner& host, HubServices services)
    : WindowHub(m, owner),
      host_(host),
      services_(services),
      toolkitHelp_(std::make_unique<MainWindowHelp>(host)) {
  if (!services_.reportLauncher) {
    ownReportLauncher_ = std::make_unique<DesktopReportLauncher>();
    services_.reportLauncher = ownReportLauncher_.get();
  }
  if (!services_.clipboard) {
    ownClipboard_ = std::make_unique<QtClipboard>();
    services_.clipboard = ownClipboard_.get();
  }
}

MainWindowHub::~MainWindowHub() {
  // The windows refer to the model and the main window, which go before
  // the main window's Qt children would be deleted.
  for (auto w : {ChildWindow::Toolkit, ChildWindow::Weights, ChildWindow::Solution,
                 ChildWindow::Projects, ChildWindow::Comments, ChildWindow::Picture})
    delete Existing(w);
}

QWidget* MainWindowHub::Existing(ChildWindow w) const {
  switch (w) {
    case ChildWindow::Toolkit:
      return toolkit_.data();
    case ChildWindow::Weights:
      return weights_.data();
    case ChildWindow::Solution:
      return solutionWindow_.data();
    case ChildWindow::Projects:
      return projects_.data();
    case ChildWindow::Comments:
      return comments_.data();
    case ChildWindow::Picture:
      return picture_.data();
  }
  return nullptr;
}

QWidget* MainWindowHub::Window(ChildWindow w) const {
  return IsOpen(w) ? Existing(w) : nullptr;
}

bool MainWindowHub::IsOpen(ChildWindow w) const {
  const QWidget* window = Existing(w);
  return window != nullptr && window->isVisible();
}

void MainWindowHub::Show(ChildWindow w) {
  if (IsOpen(w)) {
    if (w == ChildWindow::Weights) weights_->SetupBWeights();
    Existing(w)->raise();
    return;
  }
  switch (w) {
    case ChildWindow::Toolkit:
      DropClosed(toolkit_);
      toolkit_ = new frmToolkit(m_, toolkitHelp_.get(), owner_, toolkitTab_);
      Adopt(toolkit_, owner_);
      QObject::connect(toolkit_, &frmToolkit::tabShown, toolkit_,
                       [this](int tab) { toolkitTab_ = tab; });
      QObject::connect(toolkit_, &frmToolkit::toolkitClosed, toolkit_,
                       [this] { host_.WindowMenuCheckChanged(4, false); });
      toolkit_->setAttribute(Qt::WA_DeleteOnClose);
      toolkit_->show();
      PlaceShown(toolkit_, owner_);
      break;
    case ChildWindow::Weights:
      ShowWeights();
      break;
    case ChildWindow::Solution:
      ShowSolution();
      break;
    case ChildWindow::Projects:
      DropClosed(projects_);
      projects_ = new frmListView(m_, owner_);
      QObject::connect(
          projects_, &frmListView::projectAboutToOpen, projects_,
          [this](const QString& path) { host_.BrowserProjectAboutToOpen(path.toStdString()); });
      QObject::connect(projects_, &frmListView::projectOpened, projects_,
                       [this] { host_.BrowserProjectOpened(); });
      QObject::connect(
          projects_, &frmListView::windowMenuCheckChanged, projects_,
          [this](int entry, bool checked) { host_.WindowMenuCheckChanged(entry, checked); });
      Adopt(projects_, owner_);
      projects_->setAttribute(Qt::WA_DeleteOnClose);
      projects_->show();
      PlaceShown(projects_, owner_);
      break;
    case ChildWindow::Comments:
      DropClosed(comments_);
      comments_ = new frmComments(m_, owner_);
      QObject::connect(
          comments_, &frmComments::windowMenuCheckChanged, comments_,
          [this](int entry, bool checked) { host_.WindowMenuCheckChanged(entry, checked); });
      Adopt(comments_, owner_);
      comments_->setAttribute(Qt::WA_DeleteOnClose);
      comments_->show();
      PlaceShown(comments_, owner_);
      break;
    case ChildWindow::Picture: {
      DropClosed(picture_);
      picture_ = new frmMTG(m_, owner_);
      QObject::connect(
          picture_, &frmMTG::windowMenuCheckChanged, picture_,
          [this](int entry, bool checked) { host_.WindowMenuCheckChanged(entry, checked); });
      QObject::connect(picture_, &frmMTG::pictureRemoveEnabledChanged, picture_,
                       [this](bool enabled) { host_.PictureRemoveEnabledChanged(enabled); });
      // The window decided item 2 while it loaded, before it was connected.
      const auto items = picture_->mnuPUmtgFile()->actions();
      host_.PictureRemoveEnabledChanged(items.size() > 1 && items[1]->isEnabled());
      Adopt(picture_, owner_);
      picture_->setAttribute(Qt::WA_DeleteOnClose);
      picture_->show();
      PlaceShown(picture_, owner_);
      break;
    }
  }
  if (const int entry = MenuEntryOf(w)) host_.WindowMenuCheckChanged(entry, true);
}

void MainWindowHub::ShowWeights() {
  DropClosed(weights_);
  weights_ = new frmBWeights(m_, host_, owner_);
  Adopt(weights_, owner_);
  weights_->setAttribute(Qt::WA_DeleteOnClose);
  weights_->show();
  PlaceShown(weights_, owner_);
}

void MainWindowHub::ShowSolution() {
  DropClosed(solutionWindow_);
  if (!solutionWindow_) {
    solutionWindow_ = new frmSolution(m_, solution_, host_, *services_.reportLauncher, owner_);
    Adopt(solutionWindow_, owner_);
    solutionWindow_->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    solutionWindow_->UpdateGridSolution();
  }
  const bool shown = solutionWindow_->isVisible();
  solutionWindow_->show();
  if (!shown) PlaceShown(solutionWindow_, owner_);
  solutionWindow_->raise();
}

void MainWindowHub::OwnerShown() {
  for (auto w : {ChildWindow::Toolkit, ChildWindow::Weights, ChildWindow::Solution,
                 ChildWindow::Projects, ChildWindow::Comments, ChildWindow::Picture}) {
    if (!IsOpen(w)) continue;
    QWidget* window = Existing(w);
    PlaceShown(window, owner_);
    window->raise();
  }
}

void MainWindowHub::Close(ChildWindow w) {
  if (QWidget* window = Existing(w); window && window->isVisible()) window->close();
}

void MainWindowHub::UnloadChildren(bool keepProjects) {
  for (auto w : {ChildWindow::Weights, ChildWindow::Comments, ChildWindow::Picture,
                 ChildWindow::Solution, ChildWindow::Projects})
    if (!(keepProjects && w == ChildWindow::Projects)) Close(w);
}

void MainWindowHub::ApplyFrameColour(Long colour) {
  if (comments_) comments_->ApplyFrameColour(colour);
  if (picture_) picture_->ApplyFrameColour(colour);
  if (projects_) projects_->ApplyFrameColour(colour);
  for (QWidget* w :
       {static_cast<QWidget*>(weights_.data()), static_cast<QWidget*>(solutionWindow_.data())})
    if (w) SetBackground(w, StoredColour(colour));
}

void MainWindowHub::SetupBWeights() {
  if (weights_) weights_->SetupBWeights();
}

void MainWindowHub::CalcBalanceSolution() {
  if (orvella::CalcBalanceSolution(m_, solution_)) ShowSolution();
}

bool MainWindowHub::ShowBalanceReport() {
  const std::string file = m_.ProjectPath + ".txt";
  if (WriteBalanceReport(m_, solution_, file, *services_.clipboard)) return true;
  m_.ui().ShowMessage("The balance report could not be written to\n" + file,
                      MessageIcon::Exclamation);
  return false;
}

std::optional<ConfigChange> MainWindowHub::ShowConfiguration() {
  return ShowConfigDialog(m_, host_, owner_, configTab_);
}

void MainWindowHub::ShowDisplayPrefs() {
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
  if (IsOpen(ChildWindow::Picture)) picture_->PictureLoad();
}

void MainWindowHub::PictureRemove() {
  if (IsOpen(ChildWindow::Picture)) picture_->PictureRemove();
}

}  // namespace orvella
