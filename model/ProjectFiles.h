// Opening, loading and saving projects, their companion files and the
// recent-projects file. The file on disk is always current: every change is
// followed by an explicit save of the part it touched.
#pragma once

#include <initializer_list>

#include <string>

#include "ProjectModel.h"

namespace orvella {

std::string ProjectFileName(const Model& m);     // ProjectPath + ".orv"
std::string IniFileName(const Model& m);         // the recent-projects file
std::string DefaultProjectPath(const Model& m);  // program folder + "/ORVEL"

// part 1: ProjectSetup; part 2: RunData; part 3: the blocks of the current
// step's run slot (nothing at a step without a run). Returns false when the
// file could not be written.
bool SaveProjectPart(Model& m, int part);
// Saves the parts in order; false when the project file could not be
// written.
bool StoreProjectParts(Model& m, std::initializer_list<int> parts);
// "Unable to save the project in <file>."
void ShowProjectSaveFailure(Model& m);
// StoreProjectParts, telling the operator when it failed.
bool SaveProjectParts(Model& m, std::initializer_list<int> parts);
void LoadProjectPart(Model& m, int part);

void WindowLayoutDefaults(Model& m);
bool SaveWindowLayout(Model& m);
void LoadWindowLayout(Model& m);

void DisplayPrefsDefaults(Model& m);
bool SaveDisplayPrefs(Model& m);
void LoadDisplayPrefs(Model& m);

void LoadAppSettings(Model& m);
bool SaveAppSettings(Model& m);
void UpdateRecentProjects(Model& m);

void LoadProject(Model& m);
void OpenProject(Model& m, bool copyFrom, const std::string& source);
void CopyProjectFiles(Model& m, const std::string& source);
void OpenLastProject(Model& m);

}  // namespace orvella
