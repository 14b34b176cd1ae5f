// Where the balance toolkit stood when the program last quit: whether it was
// open, its rectangle and the tab it showed. The window-layout file keeps the
// toolkit's inputs in a fixed layout with no room for these, and they belong
// to the program rather than to a project, so they live in a small JSON file
// of the program's own in the per-user data folder ("toolkit-window.json").
#pragma once

#include <string>

#include "model/Project.h"

namespace orvella {

struct ToolkitPlace {
  bool open = false;
  int tab = 0;
  // Position and inner size in pixels times 15, as the weights windows
  // store theirs; all zero: none stored, the toolkit stands where it is made.
  WindowRect rect;
};

std::string ToolkitPlaceFileName(const Project& m);
// The stored place; a missing, damaged or newer file reads as none (the
// toolkit only opens closed, where it is made).
ToolkitPlace LoadToolkitPlace(const Project& m);
// Writes the place; a failure is told in the status line.
bool SaveToolkitPlace(Project& m, const ToolkitPlace& place);

}  // namespace orvella
