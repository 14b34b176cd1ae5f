// The project commands of the File menu once the operator has chosen a
// name: the ".orv" test, opening or creating the chosen project, the recent
// projects, Save As as a copy of the stored files, and the small path and
// printing rules the window uses.
#pragma once

#include <string>

#include "model/Project.h"

namespace orvella {

// The path up to and including its last "/"; "" when there is none.
std::string FolderOfPath(const std::string& path);

// True when the name, right-trimmed, ends in ".orv" in any case of letters.
bool HasProjectExtension(const std::string& name);

enum class AskResult {
  Refused,    // acquisition is on: the message was shown, no dialog
  Cancelled,  // the dialog was cancelled
  Opened,     // the project was opened (New: created from the open one)
  Retry,      // the name had no ".orv" extension: ask again
  Damaged,    // the chosen project's file was refused: the open project stays
};

// The refusal of AskProjectFile and SaveProjectAs while acquiring; true when
// the command may go on.
bool MayCreateProject(Project& m);

// AskProjectFile after the dialog returned `chosen` (empty: cancelled). New
// copies the open project's files to the new name and clears its runs, their
// waveforms and spectra included (ClearRunBlocks); Open loads the chosen
// project.
// A refused file (Damaged) leaves ProjectPath and the records as they were;
// `refusal` receives why.
AskResult OpenChosenProject(Project& m, bool isNew, const std::string& chosen,
                            std::string* refusal = nullptr);

// What the operator may do about a project file that was refused on
// opening; the refused file itself is never written.
enum class RefusedChoice {
  OpenCopy,    // open a copy of what can be read (WriteReadableCopy)
  NewProject,  // start a new project under another name
  Cancel,      // keep the project that was open
};

// The question shown with a refusal.
std::string RefusedProjectQuestion(const std::string& refusal);

// Writes what can be read of the refused project `damagedBase` under the
// first free name BASE-copy, BASE-copy2 ... and opens it; true when opened.
bool OpenReadableCopy(Project& m, const std::string& damagedBase);

// Starts a new project at `chosen` (a name ending in ".orv") and opens it.
// Refused, with a message, for the refused project's own name or a name
// without the extension; true when opened.
bool StartNewProjectAs(Project& m, const std::string& chosen, const std::string& damagedBase);

// Zeroes the waveform and spectrum blocks in memory and those of every run
// slot in the project file; false when the file could not be written.
bool ClearRunBlocks(Project& m);

// OpenRecentProject with the item's caption; refused while acquiring.
// True when a project was opened; a refused file leaves the open project
// and sets `refusal`.
bool OpenRecentProject(Project& m, const std::string& caption, std::string* refusal = nullptr);

// SaveProjectAs after the dialog returned `chosen`: the stored ".orv",
// ".dpref" and ".pset" files of the open project are copied to the new name
// (its last four characters dropped). ProjectPath does not change. False
// when a file could not be copied: the operator is told which and why, and
// the files after it are not copied.
bool CopyProjectAs(Project& m, const std::string& chosen);

// File 4 Save: project parts 1, 2 and 3.
bool SaveProject(Project& m);

// PrintPictureFitted: landscape for a picture wider than high, and the size
// of the picture on a printable area (same units) keeping its aspect.
struct PrintFit {
  bool landscape = false;
  double width = 0;
  double height = 0;
};
bool LandscapeFor(double pictureWidth, double pictureHeight);
PrintFit FitPicture(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight);

}  // namespace orvella
