#include "model/ProjectFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "model/HardwareProfile.h"
#include "model/Records.h"
#include "model/Units.h"
#include "model/Version.h"

namespace orvella {

namespace {

std::vector<std::uint8_t> BlockBytes(const Block& b) {
  const auto all = b.all();
  std::vector<std::uint8_t> out(all.size() * sizeof(float));
  // A project that was never sized has empty blocks, and memcpy must not
  // be given their null pointers even for no bytes.
  if (!out.empty()) std::memcpy(out.data(), all.data(), out.size());
  return out;
}

void FillBlock(Block& b, const std::vector<std::uint8_t>& bytes) {
  auto all = b.all();
  const std::size_t n = std::min(bytes.size(), all.size() * sizeof(float));
  if (n > 0) std::memcpy(all.data(), bytes.data(), n);
}

int CurrentSlot(const Project& m) {
  return SlotOfStep(m.RunData.CurrentStep);
}

using Image = std::vector<std::uint8_t>;

void Put(Image& image, std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
  if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// n bytes at `at`; bytes beyond the end read as zeros.
std::vector<std::uint8_t> Slice(const Image& image, std::uint64_t at, std::size_t n) {
  std::vector<std::uint8_t> out(n, 0);
  if (at < image.size())
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at),
                std::min<std::uint64_t>(n, image.size() - at), out.begin());
  return out;
}

// The project file as it is on disk; nullopt when it is missing or cannot
// be read. With `stamp`, the model remembers which version of the file it
// read, so that a later save notices another program's save.
std::optional<Image> ReadProjectImage(Project& m, bool stamp = false) {
  const std::string path = ProjectFileName(m);
  if (stamp) m.DiskStamp = m.files().Stamp(path);
  if (!m.files().Exists(path)) return std::nullopt;
  return m.files().ReadAll(path, nullptr, MaxProjectFileSize());
}

// The project file for a load: nullopt when there is none. `fault` says why
// what is there cannot be loaded (not a regular file, unreadable, not a
// project's bytes); "" when it can.
std::optional<Image> ReadProjectForLoad(Project& m, std::string& fault) {
  const std::string path = ProjectFileName(m);
  auto& files = m.files();
  m.DiskStamp = files.Stamp(path);
  if (!files.Exists(path)) {
    const std::string kind = files.NonFileKind(path);
    if (!kind.empty()) fault = "it is " + kind + ", not a project file";
    return std::nullopt;
  }
  int error = 0;
  auto image = files.ReadAll(path, &error, MaxProjectFileSize());
  if (!image) {
    fault = "it cannot be read (" + FileErrorText(error) + ")";
    return std::nullopt;
  }
  fault = ProjectImageFault(*image);
  return image;
}

std::int16_t WordAt(const Image& image, std::size_t at) {
  std::int16_t v = 0;
  if (at + 2 <= image.size()) std::memcpy(&v, image.data() + at, 2);
  return v;
}

// Files of earlier versions start with two zero integers.
bool OlderLayout(const Image& image) {
  return WordAt(image, 0) == 0 && WordAt(image, 2) == 0;
}

// Stamps a part and writes it into the image of the file. False when the
// part has nothing to write (the blocks at a step without a run).
bool PatchPart(Project& m, Image& image, int part) {
  switch (part) {
    case 1: {
      auto& s = m.ProjectSetup;
      StampVersion(s.VersionMajor, s.VersionMinor, s.VersionRevision);
      s.SavedAt = m.clock().Now().date;
      Put(image, 0, EncodeProjectSetup(s));
      return true;
    }
    case 2: {
      auto& r = m.RunData;
      StampVersion(r.VersionMajor, r.VersionMinor, r.VersionRevision);
      Put(image, kRunDataOffset, EncodeRunData(r));
      return true;
    }
    case 3: {
      const int slot = CurrentSlot(m);
      if (slot < 0 || slot >= kRunSlots) return false;
      Put(image, WaveOffsetOfSlot(slot), BlockBytes(m.WaveBlock));
      Put(image, SpectrumOffsetOfSlot(slot), BlockBytes(m.SpectrumBlock));
      return true;
    }
    default:
      return false;
  }
}

// Reads a part from the image of the file (none when the file is missing),
// then keeps the step and plane count within what the program can show.
void DecodePart(Project& m, const Image* image, int part) {
  if (image != nullptr) {
    switch (part) {
      case 1:
        DecodeProjectSetup(*image, m.ProjectSetup);
        RepairLoadedProject(m);
        break;
      case 2:
        DecodeRunData(Slice(*image, kRunDataOffset, kRunDataSize), m.RunData);
        m.LoadWarnings.clear();
        if (m.RunData.PlaneCount > kMaxPlanes)
          m.LoadWarnings.push_back(
              "The project file holds " + std::to_string(m.RunData.PlaneCount) +
              " balance planes; at most " + std::to_string(kMaxPlanes) +
              " can be balanced, so it is read as " + std::to_string(kMaxPlanes) + " planes.");
        break;
      case 3: {
        RedimBlocks(m, StoredBlockGeometry(m.ProjectSetup.Analyzer));
        const int slot = CurrentSlot(m);
        if (slot >= 0 && slot < kRunSlots) {
          FillBlock(m.WaveBlock,
                    Slice(*image, WaveOffsetOfSlot(slot), m.WaveBlock.all().size() * 4));
          FillBlock(m.SpectrumBlock,
                    Slice(*image, SpectrumOffsetOfSlot(slot), m.SpectrumBlock.all().size() * 4));
        }
        break;
      }
      default:
        break;
    }
  }
  auto& rd = m.RunData;
  if (rd.PlaneCount < 1) rd.PlaneCount = 1;
  // Planes beyond seven have no operation captions and steps beyond the trim
  // solution no run slot; a damaged file must not lead the program there.
  if (rd.PlaneCount > kMaxPlanes) rd.PlaneCount = kMaxPlanes;
  rd.CurrentStep = static_cast<Integer>(std::clamp<int>(rd.CurrentStep, 0, 2 * rd.PlaneCount + 3));
}

// The recent-projects file's name matched without regard to case, as the
// file system it came from did; "" when there is none.
std::string FindIni(const Project& m) {
  for (const auto& name : m.files().List(m.ProgramFolder)) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "orvel.ini") return m.ProgramFolder + "/" + name;
  }
  return {};
}

// A file error as the numbers the operator's messages have always shown.
int ErrorNumber(int error) {
  switch (error) {
    case ENOENT:
      return 53;  // file not found
    case EACCES:
    case EPERM:
      return 75;  // path/file access error
    default:
      return 57;  // device I/O error
  }
}

}  // namespace

std::string ProjectFileName(const Project& m) {
  return m.ProjectPath + ".orv";
}

std::string IniFileName(const Project& m) {
  const std::string found = FindIni(m);
  return found.empty() ? m.ProgramFolder + "/ORVEL.ini" : found;
}

std::string DefaultProjectPath(const Project& m) {
  return m.ProgramFolder + "/ORVEL";
}

std::uint64_t MaxProjectFileSize() {
  return SpectrumOffsetOfSlot(kRunSlots);
}

std::string ProjectLockFileName(const Project& m) {
  return m.ProjectPath + ".lock";
}

std::string ProjectInUseText(const Project& m, const LockHolder& holder) {
  const std::string file = ProjectFileName(m);
  if (holder.program == "Orvella")
    return "the project " + file + " is open in " + LockHolderText(holder);
  return "the project " + file + " is in use by " + LockHolderText(holder);
}

std::string LockProject(Project& m, LockWait& wait) {
  if (m.ProjectLock && m.ProjectLockFile == ProjectLockFileName(m)) return {};
  m.ProjectLock.reset();
  LockHolder holder;
  int error = 0;
  m.ProjectLockFile = ProjectLockFileName(m);
  m.ProjectLock = TakeLock(m.files(), m.ProjectLockFile, m.WriterName, wait, &holder, &error);
  // A lock file that cannot be made (a read-only folder) leaves the project
  // to its saves, which report their own failure.
  if (m.ProjectLock || error != kErrLocked) return {};
  return ProjectInUseText(m, holder);
}

void ReleaseProject(Project& m) {
  m.ProjectLock.reset();
  m.DiskStamp.reset();
}

bool HoldProjectLock(Project& m, std::unique_ptr<WriterLock>& taken) {
  // The lock held covers the project only while the project keeps the path
  // it was taken for: after a Save As or a change of path, each save takes
  // the new file's own.
  if (m.ProjectLock && m.ProjectLockFile == ProjectLockFileName(m)) return true;
  LockHolder holder;
  int error = 0;
  taken = m.files().TryLock(ProjectLockFileName(m), m.WriterName, &holder, &error);
  if (taken || error != kErrLocked) return true;
  m.files().SetWriteError(kErrLocked);
  m.files().SetBlockingHolder(holder);
  return false;
}

std::string SaveFailureText(const std::string& what, const std::string& file, int error) {
  return "Unable to save " + what + " in " + file +
         (error != 0 ? ": " + FileErrorText(error) : "") + ".";
}

std::string FolderFailureText(const std::string& folder, int error) {
  return "Unable to create the data folder " + folder +
         (error != 0 ? ": " + FileErrorText(error) : "") + ".";
}

bool SaveProjectPart(Project& m, int part) {
  return StoreProjectParts(m, {part});
}

bool StoreProjectParts(Project& m, std::initializer_list<int> parts) {
  if (m.Run().SuppressSave()) return true;
  auto& files = m.files();
  const std::string path = ProjectFileName(m);
  files.SetWriteError(0);
  // Read, patched and replaced under the writers' lock.
  std::unique_ptr<WriterLock> lock;
  if (!HoldProjectLock(m, lock)) return false;
  Image image;
  if (files.Exists(path)) {
    // Another program's save since we read the file would be lost.
    const auto stamp = files.Stamp(path);
    if (m.DiskStamp && stamp && *stamp != *m.DiskStamp) {
      files.SetWriteError(kErrChangedOnDisk);
      return false;
    }
    int error = 0;
    auto old = files.ReadAll(path, &error, MaxProjectFileSize());
    if (!old) {
      files.SetWriteError(error);
      return false;
    }
    image = std::move(*old);
  }
  bool changed = false;
  for (int part : parts) {
    if (part < 1 || part > 3) return false;
    changed = PatchPart(m, image, part) || changed;
  }
  if (!changed) return true;
  if (!files.WriteAll(path, image)) return false;
  m.DiskStamp = files.Stamp(path);
  return true;
}

void ShowProjectSaveFailure(Project& m) {
  m.ui().ShowMessage(WriteFailureText(m, "the project", ProjectFileName(m)),
                     MessageIcon::Exclamation);
}

std::string WriteFailureText(const Project& m, const std::string& what, const std::string& file) {
  const auto& files = m.files();
  if (files.WriteError() == 0) return SaveFailureText(what, file, 0);
  return "Unable to save " + what + " in " + file + ": " + WriteErrorText(files) + ".";
}

bool SaveProjectParts(Project& m, std::initializer_list<int> parts) {
  if (StoreProjectParts(m, parts)) return true;
  ShowProjectSaveFailure(m);
  return false;
}

void LoadProjectPart(Project& m, int part) {
  const auto image = ReadProjectImage(m);
  DecodePart(m, image ? &*image : nullptr, part);
}

void WindowLayoutDefaults(Project& m) {
  auto& w = m.WindowLayout;
  w.PictureOpen = w.CommentsOpen = w.ProjectsOpen = w.SolutionOpen = w.WeightsOpen = 0;
  for (int ch = 1; ch <= 8; ++ch) {
    const int type = m.ProjectSetup.Channels.ChannelType[ch];
    Integer plot = -1, a = -1, b = -1;
    if (type == kTach) {
      plot = 0, a = -1, b = 0;
    } else if (type == kUnused) {
      plot = a = b = 0;
    }
    w.PlotChannel[ch] = plot;
    w.ChannelFlagA[ch] = a;
    w.ChannelFlagB[ch] = b;
  }
  w.WeightsLayoutFlag = 1;
  w.Reserved1 = 0;
  w.CommentsRect = {3100, 6100, 315, 315};
  w.PictureRect = {3100, 6100, 315, 315};
}

bool SaveWindowLayout(Project& m) {
  auto& w = m.WindowLayout;
  StampVersion(w.VersionMajor, w.VersionMinor, w.VersionRevision);
  w.SavedAt = m.clock().Now().date;
  std::unique_ptr<WriterLock> lock;
  if (!HoldProjectLock(m, lock)) return false;
  return m.files().WriteAt(m.ProjectPath + ".pset", 0, EncodeWindowLayout(w));
}

std::string WindowLayoutFailureText(const Project& m) {
  return WriteFailureText(m, "the window layout", m.ProjectPath + ".pset");
}

bool SaveWindowLayoutOnClose(Project& m) {
  if (SaveWindowLayout(m)) return true;
  m.ui().SetStatus(WindowLayoutFailureText(m));
  return false;
}

void LoadWindowLayout(Project& m) {
  auto& files = m.files();
  if (auto bytes = files.ReadAll(m.ProjectPath + ".pset", nullptr, kSettingsFileLimit))
    DecodeWindowLayout(*bytes, m.WindowLayout);
  if (files.Exists(m.ProjectPath + ".orvp")) files.Remove(m.ProjectPath + ".orvp");
}

void DisplayPrefsDefaults(Project& m) {
  auto& d = m.DisplayPrefs;
  d.FrequencyUnits = 0;
  const Long colours[] = {0x00C000, 0x0000FF, 0x808080, 0xFF8080,
                          0xFF00FF, 0x80C0FF, 0x8080FF, 0xFFC0C0};
  for (int ch = 1; ch <= 8; ++ch) d.TraceColor[ch] = colours[ch - 1];
  d.MachineName = "My Machine Name";
  d.BorderColor = static_cast<Long>(0x80000018u);
  d.BackgroundColor = 0xFFFFFF;
  d.GridColor = 0xFFFF00;
  d.FrameColor = 0xC0FFFF;
  d.ReportViewer = 0;
}

bool SaveDisplayPrefs(Project& m) {
  auto& d = m.DisplayPrefs;
  Integer revision = 0;
  StampVersion(d.VersionMajor, d.VersionMinor, revision);
  d.VersionRevision = revision;
  std::unique_ptr<WriterLock> lock;
  if (!HoldProjectLock(m, lock)) return false;
  return m.files().WriteAt(m.ProjectPath + ".dpref", 0, EncodeDisplayPrefs(d));
}

namespace {

// Writes the default display preferences, telling the operator when that fails.
bool StoreDefaultDisplayPrefs(Project& m) {
  DisplayPrefsDefaults(m);
  if (SaveDisplayPrefs(m)) return true;
  m.ui().ShowMessage(WriteFailureText(m, "the display preferences", m.ProjectPath + ".dpref"),
                     MessageIcon::Exclamation);
  return false;
}

}  // namespace

bool LoadDisplayPrefs(Project& m) {
  const std::string path = m.ProjectPath + ".dpref";
  auto& files = m.files();
  if (!files.Exists(path)) return StoreDefaultDisplayPrefs(m);
  int error = 0;
  auto bytes = files.ReadAll(path, &error, kSettingsFileLimit);
  if (!bytes) {
    m.ui().ShowMessage("Error Reading Display Preference File\n" + path +
                           "\nError = " + FormatStr(ErrorNumber(error)),
                       MessageIcon::Exclamation);
    return true;
  }
  auto& d = m.DisplayPrefs;
  DecodeDisplayPrefs(*bytes, d);
  if (d.VersionMajor < 3 || d.VersionMajor > 20 || (d.VersionMajor == 3 && d.VersionMinor < 2)) {
    // Not written by a version that reads it: the file stays the user's (a
    // later version's, or damaged) and the defaults are used in memory.
    const std::string version =
        std::to_string(d.VersionMajor) + "." + std::to_string(d.VersionMinor);
    DisplayPrefsDefaults(m);
    m.ui().ShowMessage("Error Reading Display Preference File\n" + path + "\nIts version " +
                           version +
                           " is not one Orvella reads: the default preferences are used and the "
                           "file is left as it is.",
                       MessageIcon::Exclamation);
  }
  if (d.FrequencyUnits < 0 || d.FrequencyUnits > 2) d.FrequencyUnits = 0;
  if (d.ReportViewer < 0 || d.ReportViewer > 2) d.ReportViewer = 0;
  return true;
}

void LoadAppSettings(Project& m) {
  auto& s = m.AppSettings;
  const std::string path = FindIni(m);
  auto bytes = path.empty() ? std::nullopt : m.files().ReadAll(path, nullptr, kSettingsFileLimit);
  if (!bytes) {
    for (auto& p : s.RecentProject) p = "";
    return;
  }
  const auto word = [&bytes](std::size_t at) {
    std::int16_t v = 0;
    if (at + 2 <= bytes->size()) std::memcpy(&v, bytes->data() + at, 2);
    return static_cast<int>(v);
  };
  // Computed in 32 bits: |-32768| * 100 does not fit the 16 bits the earlier
  // layout's check used, and any such value marks the earlier layout.
  if (std::abs(word(0)) * 100 + std::abs(word(2)) > 1000) {
    const auto texts = DecodeOldAppSettings(*bytes);
    if (!texts[0].empty()) {
      for (int i = 1; i <= 5; ++i) s.RecentProject[i] = texts[i - 1];
      SaveAppSettings(m);
    }
  } else {
    DecodeAppSettings(*bytes, s);
  }
}

bool SaveAppSettings(Project& m) {
  if (m.Run().SuppressSave()) return true;
  auto& s = m.AppSettings;
  StampVersion(s.VersionMajor, s.VersionMinor, s.VersionRevision);
  s.SavedAt = m.clock().Now().date;
  m.files().CreateFolder(m.ProgramFolder);
  return m.files().WriteAt(IniFileName(m), 0, EncodeAppSettings(s));
}

void UpdateRecentProjects(Project& m) {
  auto& recent = m.AppSettings.RecentProject;
  if (Trim(recent[1].str()) == m.ProjectPath) return;
  std::array<std::string, 6> e;  // entries 1..5
  e[1] = m.ProjectPath;
  for (int i = 2; i <= 5; ++i) e[i] = recent[i - 1].str();
  for (int i = 1; i <= 5; ++i) {
    e[i] = Trim(e[i]);
    for (int j = 1; j < i; ++j)
      if (!e[i].empty() && e[i] == e[j]) e[i].clear();
  }
  for (int i = 2; i <= 4; ++i) {
    if (e[i].empty() && !e[i + 1].empty()) {
      e[i] = e[i + 1];
      e[i + 1].clear();
    }
  }
  for (int i = 1; i <= 5; ++i) recent[i] = e[i];
  if (!SaveAppSettings(m))
    m.ui().ShowMessage(
        SaveFailureText("the recent projects", IniFileName(m), m.files().WriteError()),
        MessageIcon::Exclamation);
}

namespace {

void ConvertOldLayout(Project& m, const Image* image) {
  if (image == nullptr) return;
  const OldProjectRecord old = DecodeOldProject(Slice(*image, 0, kOldProjectSize));
  auto& rd = m.RunData;
  StampVersion(rd.VersionMajor, rd.VersionMinor, rd.VersionRevision);
  rd.ResponseChannels = old.ResponseChannels;
  rd.PlaneCount = static_cast<Integer>(std::clamp<int>(old.PlaneCount, 1, kMaxPlanes));
  rd.CurrentStep = 0;
  auto& c = m.ProjectSetup.Channels;
  int position = 0;
  for (int ch = 1; ch <= 8 && position < 7; ++ch) {
    if (c.ChannelType[ch] == kTach || c.ChannelType[ch] == kUnused) continue;
    c.ChannelName[ch] = CutToChars(old.ChannelNames[position], 16);
    // Earlier files kept ten run records in the order of the run slots.
    for (int slot = 0; slot < kRunSlots; ++slot) {
      const auto& run = old.Runs[slot];
      auto& res = rd.Results[slot];
      res.Amp1x[ch] = run.Amp1x[position];
      res.Phase1x[ch] = run.Phase1x[position];
      res.Overall[ch] = run.Overall[position];
      res.RPM = run.RPM;
      rd.Stamps[slot].RPM = run.RPM;
    }
    ++position;
  }
  for (int p = 1; p <= rd.PlaneCount; ++p) {
    for (int i = 0; i < kWeightsPerPlane; ++i) {
      rd.TrialWeights[p].Weight[i] = old.Weight[p - 1][i];
      rd.TrialWeights[p].Angle[i] = old.Angle[p - 1][i];
    }
  }
}

}  // namespace

std::string ProjectImageFault(const std::vector<std::uint8_t>& image) {
  if (image.empty()) return {};
  const auto length = [&image] { return "it is " + std::to_string(image.size()) + " bytes long"; };
  constexpr std::size_t kRecordsEnd = kRunDataOffset + kRunDataSize;
  if (OlderLayout(image)) {
    // A current file whose version bytes were lost would be converted as an
    // earlier one, its runs replaced by what that layout holds there: the
    // run data's own version tells it apart.
    const int major = WordAt(image, kRunDataOffset), minor = WordAt(image, kRunDataOffset + 2);
    if (image.size() >= kRecordsEnd && major >= 3 && major <= 9 && major * 100 + minor <= 1000)
      return "its version reads 0.0, the layout of earlier versions, but its run data were saved "
             "by version " +
             std::to_string(major) + "." + std::to_string(minor) + ": the file is damaged";
    if (image.size() < kOldProjectSize)
      return length() + ", too short for a project file of an earlier version (" +
             std::to_string(kOldProjectSize) + " bytes at least)";
    return {};
  }
  // A file may end after its set-up: a project whose first save stored the
  // set-up alone (a machine picture chosen for a project that had no file)
  // has no run data yet, which reads as none. A set-up cut short is damage.
  ProjectSetupRecord setup;
  const std::size_t setupEnd = DecodeProjectSetup(image, setup);
  if (setupEnd > kRunDataOffset)
    return "its unit names run past the set-up into the run data: the file is damaged";
  if (setupEnd > image.size())
    return length() + ", too short to hold its set-up (" + std::to_string(setupEnd) +
           " bytes at least)";
  if (image.size() > setupEnd && image.size() < kRecordsEnd)
    return length() + ", too short for a project file with run data (" +
           std::to_string(kRecordsEnd) + " bytes at least)";
  // A new project is made only where there is no file: a block size below 1
  // in a file is damage (a shifted field, a cleared value), not a new project.
  if (setup.Analyzer.BlockSize < 1)
    return "its block size reads " + std::to_string(setup.Analyzer.BlockSize) +
           ", which no analyser set-up has: the file is damaged";
  return {};
}

std::string ProjectRefusalText(const std::string& file, const std::string& fault) {
  return "Cannot open " + file + ": " + fault + ". The file was left as it is.";
}

bool LoadProject(Project& m, std::string* refusal) {
  auto& files = m.files();
  for (const char* ext : {".orv", ".pset", ".dpref"})
    files.RemoveStaleTemporaries(m.ProjectPath + ext);
  // A writer killed while it held the lock leaves its file, not its lock:
  // taking and letting go of the lock removes the file.
  if ((!m.ProjectLock || m.ProjectLockFile != ProjectLockFileName(m)) &&
      files.Exists(ProjectLockFileName(m)))
    (void)files.TryLock(ProjectLockFileName(m), m.WriterName, nullptr, nullptr);
  // The project file is read once for all its parts.
  std::string fault;
  const auto image = ReadProjectForLoad(m, fault);
  if (!fault.empty()) {
    const std::string text = ProjectRefusalText(ProjectFileName(m), fault);
    if (refusal != nullptr)
      *refusal = text;
    else
      m.ui().ShowMessage(text, MessageIcon::Critical);
    return false;
  }
  const Image* bytes = image ? &*image : nullptr;
  for (int part = 1; part <= 3; ++part) DecodePart(m, bytes, part);
  // An earlier layout has no block size of its own: the bytes read as one
  // may hold anything, and a conversion must not become a new project.
  if (bytes != nullptr && !bytes->empty() && OlderLayout(*bytes) &&
      m.ProjectSetup.Analyzer.BlockSize < 1)
    m.ProjectSetup.Analyzer.BlockSize = kDefaultBlockSize;
  LoadWindowLayout(m);
  bool stored = LoadDisplayPrefs(m);
  if (m.ProjectSetup.Analyzer.BlockSize < 1) {
    SetProjectDefaults(m);
    WindowLayoutDefaults(m);
    StampVersion(m.RunData.VersionMajor, m.RunData.VersionMinor, m.RunData.VersionRevision);
    SetStep(m, 0);
    if (!StoreProjectParts(m, {1, 2, 3})) {
      ShowProjectSaveFailure(m);
      stored = false;
    }
  } else {
    if (m.ProjectSetup.VersionMajor == 0 && m.ProjectSetup.VersionMinor == 0)
      ConvertOldLayout(m, bytes);
    if (!HardwareProfileOf(m.ProjectSetup.Analyzer.Hardware).Known())
      m.ProjectSetup.Analyzer.Hardware = kDefaultHardware;
  }
  UpdateDerivedFactors(m);
  ResizeBlocks(m);
  return stored;
}

bool WriteReadableCopy(Project& m, const std::string& damagedBase, const std::string& copyBase) {
  auto& files = m.files();
  // Built aside, so the open project's records stay as they are whatever
  // happens to the copy.
  FixedClock now(m.clock().Now());
  Project copy(m.ui(), files, now, m.ProgramFolder);
  copy.ProjectPath = copyBase;
  Image image;
  if (files.Exists(damagedBase + ".orv")) {
    if (auto bytes = files.ReadAll(damagedBase + ".orv")) image = std::move(*bytes);
  }
  if (image.empty()) {
    SetProjectDefaults(copy);
    SetStep(copy, 0);
  } else {
    // Read as the current layout: the refusals this answers are of files
    // this version wrote.
    for (int part = 1; part <= 2; ++part) DecodePart(copy, &image, part);
    if (copy.ProjectSetup.Analyzer.BlockSize < 1)
      copy.ProjectSetup.Analyzer.BlockSize = kDefaultBlockSize;
  }
  // The set-up is written anew (unit names cut to fit), the run data with
  // the step and planes kept within the procedure; the blocks stay in place.
  PatchPart(copy, image, 1);
  PatchPart(copy, image, 2);
  if (!files.WriteAll(ProjectFileName(copy), image)) {
    ShowProjectSaveFailure(copy);
    return false;
  }
  for (const char* ext : {".pset", ".dpref", ".balx"}) {
    if (files.Exists(damagedBase + ext) && !files.Copy(damagedBase + ext, copyBase + ext)) {
      m.ui().ShowMessage(
          SaveFailureText("a copy of " + damagedBase + ext, copyBase + ext, files.WriteError()),
          MessageIcon::Exclamation);
      return false;
    }
  }
  return true;
}

std::string FreeCopyBase(const Project& m, const std::string& base) {
  for (int n = 1;; ++n) {
    const std::string name = base + "-copy" + (n == 1 ? "" : std::to_string(n));
    const bool taken =
        m.files().Exists(name + ".orv") || !m.files().NonFileKind(name + ".orv").empty();
    if (!taken) return name;
  }
}

void CopyProjectFiles(Project& m, const std::string& source) {
  auto& files = m.files();
  for (const char* ext : {".orv", ".dpref", ".pset", ".balx"}) {
    if (files.Exists(source + ext) && !files.Copy(source + ext, m.ProjectPath + ext))
      m.ui().ShowMessage(
          SaveFailureText("a copy of " + source + ext, m.ProjectPath + ext, files.WriteError()),
          MessageIcon::Exclamation);
  }
  const auto image = ReadProjectImage(m, true);
  const Image* bytes = image ? &*image : nullptr;
  for (int part = 1; part <= 3; ++part) DecodePart(m, bytes, part);
  LoadWindowLayout(m);
  SetStep(m, 0);
  if (!StoreProjectParts(m, {1, 2})) ShowProjectSaveFailure(m);
}

std::string OpenProject(Project& m, bool copyFrom, const std::string& source) {
  auto& ui = m.ui();
  // The window holds the project's lock while the project is open. One that
  // another program holds now is taken by each save for itself, and a save
  // while the other still writes is refused naming it.
  ReleaseProject(m);
  NoLockWait once;
  const std::string inUse = LockProject(m, once);
  ui.SetCaption("Orvella  v" + VersionCaptionText());
  ui.SetStatus("Loading " + m.ProjectPath + " ...");
  ui.Repaint();
  if (copyFrom && !source.empty() && m.files().Exists(source + ".orv")) CopyProjectFiles(m, source);
  std::string refusal;
  if (!LoadProject(m, &refusal) && !refusal.empty()) {
    ui.SetStatus("");
    return refusal;
  }
  for (const std::string& warning : m.LoadWarnings)
    ui.ShowMessage(warning, MessageIcon::Exclamation);
  UpdateRecentProjects(m);
  ui.ShowRecentProjects();
  ui.RefreshOperationDisplay();
  ui.SetupDisplay();
  ui.SetCaption("Orvella v" + VersionCaptionText() + m.ProjectPath);
  ui.SetStatus(inUse.empty() ? std::string() : "Note: " + inUse + ".");
  ui.Repaint();
  return {};
}

bool CreateNewProject(Project& m) {
  SetProjectDefaults(m);
  WindowLayoutDefaults(m);
  DisplayPrefsDefaults(m);
  StampVersion(m.RunData.VersionMajor, m.RunData.VersionMinor, m.RunData.VersionRevision);
  SetStep(m, 0);
  // A fresh file: nothing of one that was there before survives.
  Image image;
  PatchPart(m, image, 1);
  PatchPart(m, image, 2);
  if (!m.files().WriteAll(ProjectFileName(m), image)) {
    ShowProjectSaveFailure(m);
    return false;
  }
  return SaveWindowLayout(m) && SaveDisplayPrefs(m);
}

std::string OpenLastProject(Project& m) {
  LoadAppSettings(m);
  std::string name = RightTrim(m.AppSettings.RecentProject[1].str());
  if (!name.empty()) {
    if (!m.files().Exists(name + ".orv")) {
      m.ui().ShowMessage("ORVEL file " + name + " Not Found.", MessageIcon::Exclamation);
      name = DefaultProjectPath(m);
    }
  } else {
    name = DefaultProjectPath(m);
  }
  m.ProjectPath = RightTrim(name);
  if (!m.files().CreateFolder(m.ProgramFolder)) {
    m.ui().ShowMessage(FolderFailureText(m.ProgramFolder, m.files().WriteError()),
                       MessageIcon::Exclamation);
  }
  return OpenProject(m, !m.files().Exists(ProjectFileName(m)), "");
}

}  // namespace orvella
