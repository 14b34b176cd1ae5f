/*
 * Carries out the File menu's project commands once a name has been chosen: it checks the ".orv"
 * ending, cuts it off to get the base kept in ProjectPath, and then calls OpenProject,
 * CreateNewProject or the file copier. Each path that sets ProjectPath before opening puts it back
 * through KeepOpenProject when OpenProject returns a refusal, so the open project stays as it was.
 * ClearRunBlocks and SaveProject write through StoreProjectParts. FitPicture is a pure sizing rule
 * for printing.
 */
#include "mainwindow/core/FileCommands.h"

#include <algorithm>
#include <cctype>

#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella {

// Only '/' is looked for, so "a/b/c.orv" gives "a/b/" and a bare name gives "".
std::string FolderOfPath(const std::string& path) {
  const auto at = path.rfind('/');
  return at == std::string::npos ? std::string{} : path.substr(0, at + 1);
}

bool HasProjectExtension(const std::string& name) {
  const std::string s = RightTrim(name);
  // A trimmed name shorter than ".orv" cannot carry it; "x.ORV " trims to "x.ORV", whose
  // lowercased tail matches.
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".orv";
}

// Refuses only while acquisition is on, and tells the operator why.
bool MayCreateProject(Project& m) {
  if (!m.Run().AcquisitionOn()) return true;
  m.ui().ShowMessage("Data Acquisition Must Be Turned Off Before Creating A Project.");
  return false;
}

namespace {

// Back to the project that was open before a refused one.
void KeepOpenProject(Project& m, const std::string& previous, const std::string& refusal,
                     std::string* out) {
  // The caption is rebuilt from the previous path. The refusal goes to the caller through out when
  // it is given; otherwise it is shown as a critical message.
  m.ProjectPath = previous;
  m.ui().SetCaption("Orvella v" + VersionCaptionText() + previous);
  if (out != nullptr)
    *out = refusal;
  else
    m.ui().ShowMessage(refusal, MessageIcon::Critical);
}

}  // namespace

AskResult OpenChosenProject(Project& m, bool isNew, const std::string& chosen,
                            std::string* refusal) {
  if (chosen.empty()) return AskResult::Cancelled;
  // The current path is kept before ProjectPath is overwritten. It is both the source a New copies
  // from and the path restored on a refusal.
  const std::string source = m.ProjectPath;
  if (!HasProjectExtension(chosen)) {
    m.ui().ShowMessage("Project name must have '.orv' extension.");
    return AskResult::Retry;
  }
  // The extension test ran on the right-trimmed name, so the same trimmed text is cut: "plant.orv
  // " becomes the base "plant".
  const std::string name = RightTrim(chosen);
  m.ProjectPath = name.substr(0, name.size() - 4);
  // A non-empty return is the reason the file was refused.
  const std::string refused = OpenProject(m, isNew, source);
  if (!refused.empty()) {
    KeepOpenProject(m, source, refused, refusal);
    return AskResult::Damaged;
  }
  // Only a New clears the run blocks. A failure to write them is reported, but the project still
  // counts as opened.
  if (isNew && !ClearRunBlocks(m)) ShowProjectSaveFailure(m);
  return AskResult::Opened;
}

std::string RefusedProjectQuestion(const std::string& refusal) {
  return refusal +
         "\n\nOpen a copy of what can be read, or start a new project under another name?";
}

bool OpenReadableCopy(Project& m, const std::string& damagedBase) {
  // If the copy cannot be written, nothing else changes and false is returned.
  const std::string copy = FreeCopyBase(m, damagedBase);
  if (!WriteReadableCopy(m, damagedBase, copy)) return false;
  const std::string previous = m.ProjectPath;
  m.ProjectPath = copy;
  const std::string refused = OpenProject(m, false, "");
  if (!refused.empty()) {
    KeepOpenProject(m, previous, refused, nullptr);
    return false;
  }
  m.ui().SetStatus("Opened " + copy + ".orv, a copy of what could be read of " + damagedBase +
                   ".orv");
  return true;
}

bool StartNewProjectAs(Project& m, const std::string& chosen, const std::string& damagedBase) {
  if (!HasProjectExtension(chosen)) {
    m.ui().ShowMessage("Project name must have '.orv' extension.");
    return false;
  }
  const std::string name = RightTrim(chosen);
  const std::string base = name.substr(0, name.size() - 4);
  // Creating under the refused file's own base would write over that file, so the name is refused.
  if (base == damagedBase) {
    m.ui().ShowMessage(
        "Choose another name: " + damagedBase + ".orv is the file that could not be opened.",
        MessageIcon::Exclamation);
    return false;
  }
  const std::string previous = m.ProjectPath;
  m.ProjectPath = base;
  // A failed creation opened nothing, so only ProjectPath is restored and the caption stays.
  if (!CreateNewProject(m)) {
    m.ProjectPath = previous;
    return false;
  }
  const std::string refused = OpenProject(m, false, "");
  if (!refused.empty()) {
    KeepOpenProject(m, previous, refused, nullptr);
    return false;
  }
  return true;
}

bool ClearRunBlocks(Project& m) {
  // The blocks in memory are zeroed first, so every slot written below stores zeros.
  std::ranges::fill(m.WaveBlock.all(), 0.0f);
  std::ranges::fill(m.SpectrumBlock.all(), 0.0f);
  // The blocks are stored at the run slot of the current step.
  const Integer step = m.RunData.CurrentStep;
  // The call comes before the && so that one failed slot does not stop the later slots from being
  // written. Any failure makes the result false.
  bool stored = true;
  for (int slot = 0; slot < kRunSlots; ++slot) {
    // Slot s is reached through step 2s, so slot 2 is written with step 4. The caller's step is
    // restored after the loop.
    m.RunData.CurrentStep = static_cast<Integer>(2 * slot);
    stored = StoreProjectParts(m, {3}) && stored;
  }
  m.RunData.CurrentStep = step;
  return stored;
}

bool OpenRecentProject(Project& m, const std::string& caption, std::string* refusal) {
  if (m.Run().AcquisitionOn()) {
    m.ui().ShowMessage("Data Acquisition Must Be Turned Off Before Opening A Project.");
    return false;
  }
  // A blank caption opens nothing and sets no refusal.
  if (Trim(caption).empty()) return false;
  const std::string previous = m.ProjectPath;
  m.ProjectPath = Trim(caption);
  const std::string refused = OpenProject(m, false, "");
  if (refused.empty()) return true;
  KeepOpenProject(m, previous, refused, refusal);
  return false;
}

bool CopyProjectAs(Project& m, const std::string& chosen) {
  const std::string name = Trim(chosen);
  // Only the last four characters are dropped, without testing that they are ".orv". A name of
  // four characters or fewer leaves no base.
  if (name.size() <= 4) return false;
  const std::string base = name.substr(0, name.size() - 4);
  if (base == m.ProjectPath) return true;  // the files are already there
  auto& files = m.files();
  for (const char* ext : {".orv", ".dpref", ".pset"}) {
    const std::string from = m.ProjectPath + ext;
    // A missing file is skipped and a successful copy moves on; only a failed copy falls through.
    if (!files.Exists(from) || files.Copy(from, base + ext)) continue;
    // The first failure is told; the remaining files would meet the same cause.
    m.ui().ShowMessage(SaveFailureText("a copy of " + from, base + ext, files.WriteError()),
                       MessageIcon::Exclamation);
    return false;
  }
  return true;
}

bool SaveProject(Project& m) {
  return StoreProjectParts(m, {1, 2, 3});
}

bool LandscapeFor(double pictureWidth, double pictureHeight) {
  return pictureWidth > pictureHeight;
}

PrintFit FitPicture(double pictureWidth, double pictureHeight, double areaWidth,
                    double areaHeight) {
  PrintFit fit;
  fit.landscape = LandscapeFor(pictureWidth, pictureHeight);
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return fit;
  const double a = pictureWidth / pictureHeight;
  const double p = areaWidth / areaHeight;
  // Width fills the area when the picture is at least as wide for its height as the area. For a
  // 200x100 picture on a 100x100 area, a=2 and p=1, so the fit is 100 by 50. Otherwise height
  // fills.
  if (a >= p) {
    fit.width = areaWidth;
    fit.height = areaWidth / a;
  } else {
    fit.height = areaHeight;
    fit.width = areaHeight * a;
  }
  return fit;
}

}  // namespace orvella
