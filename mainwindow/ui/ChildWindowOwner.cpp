#include "mainwindow/ui/ChildWindowOwner.h"

#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

namespace orvella {

namespace {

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

// Keeps a window's layout record up to date: every move, resize and close
// (the close before the window's own close handler writes the layout file)
// stores the window's rectangle. A child of the window, so it goes with it.
class RectRecorder : public QObject {
 public:
  RectRecorder(QWidget* window, ChildGeometry geometry)
      : QObject(window), geometry_(std::move(geometry)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Close:
        if (watched->isWidgetType())
          geometry_.record() = geometry_.rectOf(*static_cast<QWidget*>(watched));
        break;
      default:
        break;
    }
    return false;
  }

 private:
  ChildGeometry geometry_;
};

// Where a child window first shows: above the main window, clear of its
// bars, on the screen.
void PlaceShown(QWidget* window, QWidget* owner) {
  KeepAbove(window, owner);
  KeepClearOfBars(window, owner);
  KeepOnScreen(window);
}

}  // namespace

ChildWindowOwner::ChildWindowOwner(QWidget* owner, std::function<void(int, bool)> menuCheck)
    : owner_(owner), menuCheck_(std::move(menuCheck)) {}

ChildWindowOwner::~ChildWindowOwner() {
  for (Slot& s : slots_) delete s.window.data();
}

void ChildWindowOwner::Add(ChildWindow w, Entry entry) {
  slots_.push_back({w, std::move(entry), nullptr});
}

ChildWindowOwner::Slot* ChildWindowOwner::Find(ChildWindow w) {
  for (Slot& s : slots_)
    if (s.kind == w) return &s;
  return nullptr;
}

const ChildWindowOwner::Slot* ChildWindowOwner::Find(ChildWindow w) const {
  for (const Slot& s : slots_)
    if (s.kind == w) return &s;
  return nullptr;
}

QWidget* ChildWindowOwner::Existing(ChildWindow w) const {
  const Slot* s = Find(w);
  return s ? s->window.data() : nullptr;
}

bool ChildWindowOwner::IsOpen(ChildWindow w) const {
  const QWidget* window = Existing(w);
  return window != nullptr && window->isVisible();
}

QWidget* ChildWindowOwner::Window(ChildWindow w) const {
  return IsOpen(w) ? Existing(w) : nullptr;
}

QWidget* ChildWindowOwner::Open(ChildWindow w) {
  Slot* s = Find(w);
  if (s == nullptr) return nullptr;
  if (IsOpen(w)) {
    if (s->entry.refresh) s->entry.refresh(s->window);
    s->window->raise();
    return s->window;
  }
  // A window that closed is deleted later; the one opened now is made
  // afresh instead.
  delete s->window.data();
  QWidget* window = s->entry.make();
  s->window = window;
  if (const ChildGeometry& g = s->entry.geometry) {
    g.place(*window, g.record());
    new RectRecorder(window, g);
  }
  if (s->entry.toolWindow) Adopt(window, owner_);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  if (s->entry.toolWindow) PlaceShown(window, owner_);
  window->raise();
  if (s->entry.menuEntry && menuCheck_) menuCheck_(s->entry.menuEntry, true);
  return window;
}

void ChildWindowOwner::Close(ChildWindow w) {
  if (QWidget* window = Window(w)) window->close();
}

void ChildWindowOwner::RaiseAll() {
  for (const Slot& s : slots_) {
    if (!s.entry.toolWindow || !IsOpen(s.kind)) continue;
    PlaceShown(s.window, owner_);
    s.window->raise();
  }
}

void ChildWindowOwner::CloseAll(bool keepProjects) {
  for (const Slot& s : slots_)
    if (s.entry.closesWithProject && !(keepProjects && s.kind == ChildWindow::Projects))
      Close(s.kind);
}

}  // namespace orvella
