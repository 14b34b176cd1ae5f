/*
 * Builds one ChildGeometry per child window from three parts: a getter for its rectangle in the
 * window layout, a placer run when the window is made, and a reader giving the rectangle in that
 * record's form. The lambdas capture the project, the host or the kept rectangle by reference, so
 * each of these must outlive the returned value. The auxiliary windows read rectangles with
 * OuterRectOf, and the weights, solution and toolkit windows read them with PixelRectOf.
 */
#include "mainwindow/ui/ChildGeometry.h"

#include "auxiliary/core/AuxiliaryWindows.h"
#include "auxiliary/ui/WindowPlacement.h"
#include "weights/ui/WeightsUi.h"

namespace orvella {

namespace {

// The auxiliary windows' way: outer position, inner size plus borders.
WindowRect OuterRectOf(const QWidget& window) {
  return auxiliary::WindowRectOf(window);
}

// The weights windows' way: position and inner size, pixels times 15.
WindowRect PixelRectOf(const QWidget& window) {
  WindowRect r;
  StoreWindowRect(&window, r);
  return r;
}

}  // namespace

ChildGeometry BrowserGeometry(Project& m, const QWidget* mainWindow) {
  return {[&m]() -> WindowRect& { return m.WindowLayout.ProjectsRect; },
          [mainWindow](QWidget& window, const WindowRect& stored) {
            // Without a main window there is nothing to fit into, so the browser stays where it
            // was made.
            if (mainWindow == nullptr) return;
            const WindowRect main = auxiliary::WindowRectOf(*mainWindow);
            // An empty result means the stored rectangle does not fit the main window's height and
            // width, and the browser is left where it was made.
            if (const auto r = auxiliary::BrowserRestoreRect(stored, main.Height, main.Width))
              auxiliary::PlaceWindow(window, *r);
          },
          OuterRectOf};
}

ChildGeometry CommentsGeometry(Project& m) {
  return {[&m]() -> WindowRect& { return m.WindowLayout.CommentsRect; },
          [&m](QWidget& window, const WindowRect& stored) {
            // While saves are suppressed, the comments window is not moved from where it was made.
            if (m.Run().SuppressSave()) return;
            auxiliary::PlaceWindow(window, auxiliary::CommentsRestoreRect(stored));
          },
          OuterRectOf};
}

ChildGeometry PictureGeometry(Project& m) {
  return {[&m]() -> WindowRect& { return m.WindowLayout.PictureRect; },
          [](QWidget& window, const WindowRect& stored) {
            auxiliary::PlaceWindow(
                window, auxiliary::PictureRestoreRect(stored, auxiliary::WindowRectOf(window)));
          },
          OuterRectOf};
}

ChildGeometry WeightsGeometry(Project& m, const WeightsWindowHost& host) {
  return {[&m]() -> WindowRect& { return m.WindowLayout.WeightsRect; },
          [&host](QWidget& window, const WindowRect& stored) {
            PlaceWindow(&window, stored, WeightsWindowFallback(host.VibDataFrameRect()));
            // Grown after placing, so a stored rectangle smaller than the contents does not clip
            // them.
            GrowToContents(&window);
          },
          PixelRectOf};
}

ChildGeometry SolutionGeometry(Project& m, const WeightsWindowHost& host) {
  return {[&m]() -> WindowRect& { return m.WindowLayout.SolutionRect; },
          [&host](QWidget& window, const WindowRect& stored) {
            PlaceWindow(&window, stored, host.SpectrumGraphRect());
            GrowToContents(&window);
          },
          PixelRectOf};
}

ChildGeometry ToolkitGeometry(WindowRect& kept) {
  return {[&kept]() -> WindowRect& { return kept; },
          [](QWidget& window, const WindowRect& stored) {
            // A kept rectangle with zero or negative width or height counts as none; otherwise it
            // is also its own fallback.
            if (stored.Width > 0 && stored.Height > 0) PlaceWindow(&window, stored, stored);
          },
          PixelRectOf};
}

}  // namespace orvella
