// The one owner of the main window's modeless child windows (toolkit, trial
// weights, solution, project browser, comments, machine picture, machine
// simulator). Each kind is registered once with how to make it; the owner
// then opens it (made afresh from the project, or raised and refreshed when
// it is open already), places it above the main window, clear of its bars
// and on the screen, checks its Window-menu entry, closes it, raises the
// open ones, and closes all those that belong to the project when it is
// closed. The owner keeps the windows' rectangles too: it places a window
// from its window-layout record when it makes it, and records the window's
// rectangle whenever it moves, resizes or closes, before the window's own
// close writes the layout file. A window records its open flag as it loads
// and unloads; CloseAll runs with SuppressSave set by its caller, so the
// flags of the windows it closes stay set.
//
// Windows are Qt children of the main window and deleted when they close,
// so a window opened again loads afresh, as each window's load expects.
// QPointer tracks them; a window counts as open while it is visible.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "mainwindow/ui/ChildGeometry.h"
#include "mainwindow/ui/WindowHub.h"

namespace orvella {

class ChildWindowOwner {
 public:
  struct Entry {
    // Makes the window with its parent and connections; the owner shows it.
    std::function<QWidget*()> make;
    // Runs when the window is opened while it is open already, before it is
    // raised (the trial weights and solution refresh their grids); may be
    // empty.
    std::function<void(QWidget*)> refresh;
    // The Window-menu entry checked when the window opens; 0: none.
    int menuEntry = 0;
    // A tool window kept above the main window and placed clear of its bars;
    // false: a window of its own kind, shown as it is made.
    bool toolWindow = true;
    // Closed with the project (CloseAll).
    bool closesWithProject = false;
    // Where the window stands in the window layout; empty: the window keeps
    // no rectangle and stands where it was made.
    ChildGeometry geometry;
  };

  // `menuCheck` is told when an opened window's Window-menu entry is to be
  // checked.
  ChildWindowOwner(QWidget* owner, std::function<void(int entry, bool checked)> menuCheck);
  // Deletes the windows: they refer to the model and the main window, which
  // go before the main window's Qt children would be deleted.
  ~ChildWindowOwner();

  // Registers a kind of window; CloseAll closes them in this order.
  void Add(ChildWindow w, Entry entry);

  bool IsOpen(ChildWindow w) const;
  // The window if it was made and is not yet deleted, open or not.
  QWidget* Existing(ChildWindow w) const;
  // The open window, or null.
  QWidget* Window(ChildWindow w) const;
  QWidget* Open(ChildWindow w);
  void Close(ChildWindow w);
  // The main window is on the screen now: the open windows (those reopened
  // at start-up were shown before it) stand above it, clear of its bars.
  void RaiseAll();
  // Closes the windows that close with the project; the project browser
  // stays when it is the one opening another project.
  void CloseAll(bool keepProjects);

 private:
  struct Slot {
    ChildWindow kind;
    Entry entry;
    QPointer<QWidget> window;
  };
  Slot* Find(ChildWindow w);
  const Slot* Find(ChildWindow w) const;

  QWidget* owner_;
  std::function<void(int, bool)> menuCheck_;
  std::vector<Slot> slots_;
};

}  // namespace orvella
