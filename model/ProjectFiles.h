// Opening, loading and saving projects, their companion files and the
// recent-projects file. The file on disk is always current: every change is
// followed by an explicit save of the parts it touched.
//
// A save reads the project file once, patches the changed parts into that
// image and replaces the whole file in one step through the FileStore
// (temporary file, sync, rename, folder sync), so the parts of one save land
// together or not at all. Reading the image anew for each save keeps it from
// going stale when another process saved meanwhile; the read costs far less
// than the syncs. A failed write reaches the operator with its cause.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "model/Project.h"

namespace orvella {

std::string ProjectFileName(const Project& m);     // ProjectPath + ".orv"
std::string IniFileName(const Project& m);         // the recent-projects file
std::string DefaultProjectPath(const Project& m);  // program folder + "/ORVEL"
// The largest valid project file: the end of the last run slot's spectra.
std::uint64_t MaxProjectFileSize();

// One program at a time writes a project and its companion files. Its
// writers' lock is ProjectPath + ".lock"; the window holds it while the
// project is open, a command for its whole load, patch and save.
std::string ProjectLockFileName(const Project& m);
// "the project F.orv is open in Orvella (process N)" or "... is in use by
// orvella-cli (process N)".
std::string ProjectInUseText(const Project& m, const LockHolder& holder);
// Takes the project's lock into m.ProjectLock as m.WriterName, waiting
// through `wait` while another program holds it: "" when taken (or when no
// lock file can be made there: the saves then report their own failure),
// otherwise ProjectInUseText of the holder.
std::string LockProject(Project& m, LockWait& wait);
// Lets go of the project's lock and of the version of the file last read.
void ReleaseProject(Project& m);
// For one save: true when this program holds the project's lock, or took
// it now into `taken`; false (WriteError kErrLocked, BlockingHolder the
// holder) when another program holds it.
bool HoldProjectLock(Project& m, std::unique_ptr<WriterLock>& taken);

// part 1: ProjectSetup; part 2: RunData; part 3: the blocks of the current
// step's run slot (nothing at a step without a run). Returns false when the
// file could not be written; the store's WriteError() tells why.
bool SaveProjectPart(Project& m, int part);
// Saves the parts in one replacement of the project file (read once,
// patched in memory, written once): all of them land, or none.
bool StoreProjectParts(Project& m, std::initializer_list<int> parts);
// "Unable to save <what> in <file>." or, when the cause (an errno value) is
// known, "Unable to save <what> in <file>: <cause>."
std::string SaveFailureText(const std::string& what, const std::string& file, int error);
// "Unable to save <what> in <file>[: <cause>]." for the last failed write
// of the model's store; a lock refusal names the holder.
std::string WriteFailureText(const Project& m, const std::string& what, const std::string& file);
// "Unable to save the project in <file>[: <cause>]."
void ShowProjectSaveFailure(Project& m);
// StoreProjectParts, telling the operator when it failed.
bool SaveProjectParts(Project& m, std::initializer_list<int> parts);
void LoadProjectPart(Project& m, int part);

// "Unable to create the data folder <folder>[: <cause>]."
std::string FolderFailureText(const std::string& folder, int error);

void WindowLayoutDefaults(Project& m);
bool SaveWindowLayout(Project& m);
// "Unable to save the window layout in <project>.pset[: <cause>]." for the
// last failed write of the model's store.
std::string WindowLayoutFailureText(const Project& m);
// SaveWindowLayout for a window that is closing: a failure is shown in the
// status line, where it does not stop the close.
bool SaveWindowLayoutOnClose(Project& m);
void LoadWindowLayout(Project& m);

void DisplayPrefsDefaults(Project& m);
bool SaveDisplayPrefs(Project& m);
// False when the defaults it had to write could not be (the operator is told).
bool LoadDisplayPrefs(Project& m);

void LoadAppSettings(Project& m);
bool SaveAppSettings(Project& m);
void UpdateRecentProjects(Project& m);

// What keeps the bytes of a project file from being loaded, in the
// operator's words ("it is 900 bytes long, too short for a project file
// ..."); "" when they can be. An empty file is a new project's.
std::string ProjectImageFault(const std::vector<std::uint8_t>& image);
// "Cannot open <file>: <fault>. The file was left as it is."
std::string ProjectRefusalText(const std::string& file, const std::string& fault);

// Loads the project (reading its file once) and creates it when it does not
// exist or is empty; false when a file it had to write could not be
// written (the operator is told why). A project file that cannot be read,
// is not a regular file or is not a project's file is refused: nothing is
// read into the records and nothing is written, the refusal text goes to
// `refusal` (or, without one, to the operator) and the result is false.
bool LoadProject(Project& m, std::string* refusal = nullptr);
// Writes what can be read of a refused project file as a new project at
// `copyBase` + ".orv": its set-up after the repair rules (a block size
// below 1 becomes a new project's), its run data and blocks as they are, and
// beside it copies of its companion files; a file with nothing readable
// gives a new project. The refused file is only read. False when the copy
// could not be written (the operator is told why).
bool WriteReadableCopy(Project& m, const std::string& damagedBase, const std::string& copyBase);
// The first of BASE-copy, BASE-copy2, ... that names no file.
std::string FreeCopyBase(const Project& m, const std::string& base);
// "" when the project was opened; otherwise the refusal of its file
// (LoadProject): nothing was read or written, the caption is the loading
// one and the status line empty.
std::string OpenProject(Project& m, bool copyFrom, const std::string& source);
void CopyProjectFiles(Project& m, const std::string& source);
// Creates the data folder (telling the operator when it cannot) and opens
// the last project; returns as OpenProject.
std::string OpenLastProject(Project& m);
// Writes a new project (new-project values, no runs, default window layout
// and display preferences) at ProjectPath, over whatever file was there;
// false when a file could not be written (the operator is told why).
bool CreateNewProject(Project& m);

}  // namespace orvella
