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

// Loads the project (reading its file once) and creates it when it does not
// exist; false when a file it had to write could not be written (the
// operator is told why).
bool LoadProject(Project& m);
void OpenProject(Project& m, bool copyFrom, const std::string& source);
void CopyProjectFiles(Project& m, const std::string& source);
// Creates the data folder (telling the operator when it cannot) and opens
// the last project.
void OpenLastProject(Project& m);

}  // namespace orvella
