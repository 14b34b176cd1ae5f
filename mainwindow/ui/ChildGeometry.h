// Where each child window stands, kept in the window layout's rectangles.
// The owner of the child windows places a window from its record when it
// makes it and records the window's rectangle whenever it moves, resizes or
// closes; the windows themselves keep no geometry. Two ways of storing a
// rectangle coexist, each kept byte for byte: the auxiliary windows store
// the outer position with the inner size plus fixed borders
// (auxiliary/ui/WindowPlacement.h), the trial weights and solution windows
// store position and inner size in whole pixels times 15.
#pragma once

#include <QWidget>
#include <functional>

#include "model/Project.h"
#include "weights/ui/WindowHost.h"

namespace orvella {

struct ChildGeometry {
  // The window's record in the window layout; empty: the window keeps none.
  std::function<WindowRect&()> record;
  // Moves and sizes a window just made from its record.
  std::function<void(QWidget& window, const WindowRect& stored)> place;
  // The window's rectangle as the record holds it.
  std::function<WindowRect(const QWidget& window)> rectOf;

  explicit operator bool() const { return static_cast<bool>(record); }
};

// The project browser: the stored rectangle only when it fits inside the
// main window, else where the browser was made.
ChildGeometry BrowserGeometry(Project& m, const QWidget* mainWindow);
// The comments: the stored rectangle, defaults for missing parts; not
// placed while saves are suppressed.
ChildGeometry CommentsGeometry(Project& m);
// The machine picture: the stored rectangle, the designed one for missing
// parts.
ChildGeometry PictureGeometry(Project& m);
// The trial weights: the stored rectangle, else over the main window's
// vibration data frame; never smaller than its contents.
ChildGeometry WeightsGeometry(Project& m, const WeightsWindowHost& host);
// The solution: the stored rectangle, else over the main window's spectrum
// graph; never smaller than its contents.
ChildGeometry SolutionGeometry(Project& m, const WeightsWindowHost& host);

// The toolkit: the rectangle it had last, kept by the program in `kept`
// rather than in the window layout; none: where the toolkit was made.
ChildGeometry ToolkitGeometry(WindowRect& kept);

}  // namespace orvella
