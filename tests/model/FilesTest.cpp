/*
 * Exercises the project load and save functions against real files in each fixture's own folder:
 * parts saved and read back, repairs made while loading (plane count, step, preference version),
 * companion files made or removed, the recent-projects list and the ini file, conversion of an
 * older layout, and survival of interrupted writes and damaged input. Each test sets up a Project
 * through ModelFixture, calls the free functions and then checks model fields, operator messages
 * and file bytes. UnreadableStore and FaultyStore each override one DiskFileStore hook, so only
 * that step fails while the rest of the store runs as usual.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include "model/Encoding.h"
#include "model/ProjectFiles.h"
#include "model/Records.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

using test::ModelFixture;
using test::ReadAt;

// Loading a path that has no project file is how these tests make a new project:
// NewProjectWritesCompanionFiles shows that the load leaves fresh .orv and .dpref files behind.
void NewProject(ModelFixture& f, const std::string& name) {
  f.model.ProjectPath = f.Path(name);
  LoadProject(f.model);
}

TEST(ProjectFiles, SaveAndLoadRoundTrip) {
  ModelFixture f;
  NewProject(f, "rotor");
  Project& m = f.model;
  // Non-ASCII text exercises the encoding of the fixed-width fields; the name and comment come
  // back padded, which is why those two checks use trimmed().
  m.ProjectSetup.Channels.ChannelName[2] = "Lager \u00FC NDE";
  m.ProjectSetup.Channels.EUName[2] = "\u00B5m";
  m.ProjectSetup.Analyzer.CommentLine[1] = "Fan 3, motor side";
  m.RunData.PlaneCount = 2;
  m.RunData.CurrentStep = 4;
  m.RunData.Results[2].Amp1x[2] = 3.25f;
  m.RunData.TrialWeights[2].Weight[0] = 12.5f;
  // Channel 2 of the wave block is filled with 1..2048, so the value in the last row shows that
  // the whole block was stored.
  for (std::size_t i = 1; i <= 2048; ++i) m.WaveBlock.at(i, 2) = static_cast<float>(i);
  // Each part is saved on its own; the reads below show that part 1 carries the set-up, part 2 the
  // run data and part 3 the wave block.
  ASSERT_TRUE(SaveProjectPart(m, 1));
  ASSERT_TRUE(SaveProjectPart(m, 2));
  ASSERT_TRUE(SaveProjectPart(m, 3));

  // A second fixture reads the same path into a fresh model, so nothing held in memory can hide a
  // value that was never written.
  ModelFixture g;
  g.model.ProjectPath = m.ProjectPath;
  LoadProjectPart(g.model, 1);
  LoadProjectPart(g.model, 2);
  LoadProjectPart(g.model, 3);
  EXPECT_EQ(g.model.ProjectSetup.Channels.ChannelName[2].trimmed(), "Lager \u00FC NDE");
  EXPECT_EQ(g.model.ProjectSetup.Channels.EUName[2], "\u00B5m");
  EXPECT_EQ(g.model.ProjectSetup.Analyzer.CommentLine[1].trimmed(), "Fan 3, motor side");
  // The save stamps the set-up with the fixture clock's date.
  EXPECT_EQ(g.model.ProjectSetup.SavedAt, f.clock.time.date);
  EXPECT_EQ(g.model.RunData.CurrentStep, 4);
  EXPECT_EQ(g.model.RunData.Results[2].Amp1x[2], 3.25f);
  EXPECT_EQ(g.model.RunData.TrialWeights[2].Weight[0], 12.5f);
  EXPECT_EQ(g.model.WaveBlock.at(2048, 2), 2048.0f);
  // Loading a whole project re-dimensions (and so clears) the blocks.
  LoadProject(g.model);
  EXPECT_EQ(g.model.WaveBlock.at(2048, 2), 0.0f);
}

TEST(ProjectFiles, MissingFileLeavesRecordsAndLoadRepairsStepAndPlanes) {
  ModelFixture f;
  NewProject(f, "p");
  f.model.RunData.PlaneCount = 0;
  f.model.RunData.CurrentStep = 3;
  // The repair is made by the read, not by the save: the value in memory stays 0 until part 2 is
  // loaded back.
  SaveProjectPart(f.model, 2);
  LoadProjectPart(f.model, 2);
  EXPECT_EQ(f.model.RunData.PlaneCount, 1);  // raised to 1

  // A damaged file with 12 planes and step 30000 stays within the procedure.
  auto bytes = f.Bytes("p.orv");
  // Integer is two bytes wide; in the run-data part, which starts at byte 8192, the current step
  // sits at offset 6 and the plane count at offset 10.
  const Integer twelve = 12, far = 30000;
  std::memcpy(bytes.data() + 8192 + 10, &twelve, 2);
  std::memcpy(bytes.data() + 8192 + 6, &far, 2);
  f.Write("p.orv", bytes);
  LoadProjectPart(f.model, 2);
  // 12 planes is cut to 7, and the step is then held to 2 * 7 + 3 = 17, the same bound that
  // DamagedFilesNeverCrash checks.
  EXPECT_EQ(f.model.RunData.PlaneCount, 7);
  EXPECT_EQ(f.model.RunData.CurrentStep, 17);

  // A file of 8 planes is read as 7, and loading it says so (the window
  // shows it when the project opens); a later good load clears the word.
  const Integer eight = 8, seven = 7;
  std::memcpy(bytes.data() + 8192 + 10, &eight, 2);
  f.Write("p.orv", bytes);
  LoadProject(f.model);
  EXPECT_EQ(f.model.RunData.PlaneCount, 7);
  EXPECT_EQ(f.model.LoadWarnings,
            std::vector<std::string>{"The project file holds 8 balance planes; at most 7 can be "
                                     "balanced, so it is read as 7 planes."});
  f.ui.messages.clear();
  // Opening the project passes each load warning to the operator as a message.
  OpenProject(f.model, false, "");
  EXPECT_EQ(f.ui.messages, f.model.LoadWarnings);
  // A file that already holds 7 planes needs no repair, so the reload empties LoadWarnings.
  std::memcpy(bytes.data() + 8192 + 10, &seven, 2);
  f.Write("p.orv", bytes);
  LoadProject(f.model);
  EXPECT_TRUE(f.model.LoadWarnings.empty());

  ModelFixture g;
  g.model.ProjectPath = g.Path("absent");
  g.model.RunData.CurrentStep = 2;
  // With no file at the path, reading part 2 leaves the run record as it was.
  LoadProjectPart(g.model, 2);
  EXPECT_EQ(g.model.RunData.CurrentStep, 2);
}

TEST(ProjectFiles, NewProjectWritesCompanionFiles) {
  ModelFixture f;
  NewProject(f, "fresh");
  EXPECT_TRUE(std::filesystem::exists(f.Path("fresh.orv")));
  EXPECT_TRUE(std::filesystem::exists(f.Path("fresh.dpref")));
  EXPECT_EQ(f.model.WindowLayout.CommentsRect.Width, 6100);
  EXPECT_EQ(f.model.WindowLayout.PlotChannel[1], 0);
  EXPECT_EQ(f.model.WindowLayout.PlotChannel[2], -1);
  EXPECT_EQ(f.model.WindowLayout.ChannelFlagA[1], -1);
  EXPECT_EQ(f.model.DisplayPrefs.MachineName.trimmed(), "My Machine Name");
  // The cast to unsigned makes the check cover the top bit of the stored colour value.
  EXPECT_EQ(static_cast<std::uint32_t>(f.model.DisplayPrefs.BorderColor), 0x80000018u);
  EXPECT_TRUE(f.ui.messages.empty());
  // The obsolete companion goes when the layout is loaded.
  f.Write("fresh.orvp", {1, 2, 3});
  LoadWindowLayout(f.model);
  EXPECT_FALSE(std::filesystem::exists(f.Path("fresh.orvp")));
}

// A new project in memory is what its file reads back as: a field the load
// repairs (the overload level is the one that was missed) would otherwise
// show one value until the project is opened again and another after.
TEST(ProjectFiles, NewProjectReadsBackAsItIsInMemory) {
  ModelFixture f;
  NewProject(f, "fresh");
  const auto setup = EncodeProjectSetup(f.model.ProjectSetup);
  const auto run = EncodeRunData(f.model.RunData);
  // The level is checked before and after the read, so a load that repaired it would show up as a
  // change.
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.OverloadPercent, 90.0f);
  LoadProjectPart(f.model, 1);
  LoadProjectPart(f.model, 2);
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.OverloadPercent, 90.0f);
  // Comparing the encoded bytes checks every field at once, including the many fields that have no
  // direct check here.
  EXPECT_TRUE(EncodeProjectSetup(f.model.ProjectSetup) == setup);
  EXPECT_TRUE(EncodeRunData(f.model.RunData) == run);
}

TEST(ProjectFiles, DisplayPrefsVersionRule) {
  struct Case {
    Integer major, minor;
    bool kept;
  };
  // The cases bracket the versions that are read: 3.1 and 2.9 fall below, 21.0 lies above, while
  // 3.2 and 20.0 are kept.
  const Case cases[] = {{3, 1, false}, {3, 2, true}, {2, 9, false}, {20, 0, true}, {21, 0, false}};
  for (const auto& c : cases) {
    ModelFixture f;
    f.model.ProjectPath = f.Path("d");
    DisplayPrefsRecord d;
    d.VersionMajor = c.major;
    d.VersionMinor = c.minor;
    d.MachineName = "Pump 7";
    d.FrequencyUnits = 9;  // out of range: 0
    d.ReportViewer = 2;
    const auto bytes = EncodeDisplayPrefs(d);
    f.Write("d.dpref", bytes);
    f.ui.messages.clear();
    // A rejected version still counts as a successful load: defaults are used in memory and the
    // call returns true.
    EXPECT_TRUE(LoadDisplayPrefs(f.model));
    EXPECT_EQ(f.model.DisplayPrefs.MachineName.trimmed(), c.kept ? "Pump 7" : "My Machine Name")
        << c.major << "." << c.minor;
    EXPECT_EQ(f.model.DisplayPrefs.FrequencyUnits, 0);
    EXPECT_EQ(f.model.DisplayPrefs.ReportViewer, c.kept ? 2 : 0);
    // A file that could not be read stays the user's: the defaults are used
    // in memory and the operator is told once.
    EXPECT_EQ(f.Bytes("d.dpref"), bytes) << c.major << "." << c.minor;
    ASSERT_EQ(f.ui.messages.size(), c.kept ? 0u : 1u);
    if (!c.kept) {
      EXPECT_EQ(f.ui.messages[0], "Error Reading Display Preference File\n" + f.Path("d.dpref") +
                                      "\nIts version " + std::to_string(c.major) + "." +
                                      std::to_string(c.minor) +
                                      " is not one Orvella reads: the default preferences are "
                                      "used and the file is left as it is.");
    }
  }
  // Loading a project with such a file leaves it too.
  ModelFixture f;
  // Version 99 is rejected, and the later NewProject load must still leave the file's bytes
  // untouched.
  DisplayPrefsRecord d;
  d.VersionMajor = 99;
  const auto bytes = EncodeDisplayPrefs(d);
  f.Write("p.dpref", bytes);
  NewProject(f, "p");
  EXPECT_EQ(f.Bytes("p.dpref"), bytes);
}

// Every read fails with EACCES whatever the path, so the presence of a file on disk cannot change
// the outcome.
class UnreadableStore : public DiskFileStore {
 public:
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string&, int* error,
                                                   std::uint64_t) const override {
    if (error != nullptr) *error = EACCES;
    return std::nullopt;
  }
};

TEST(ProjectFiles, UnreadableDisplayPrefsAreReported) {
  ModelFixture f;
  UnreadableStore store;
  Project m(f.ui, store, f.clock, f.model.ProgramFolder);
  m.ProjectPath = f.Path("d");
  // The file is written so that it exists; the failure can then only come from the store's read.
  f.Write("d.dpref", std::vector<std::uint8_t>(154, 0));
  LoadDisplayPrefs(m);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0],
            "Error Reading Display Preference File\n" + f.Path("d.dpref") + "\nError =  75");
}

// Right-trimming turns the padded fixed-width entries into plain strings that can be compared to
// the case tables.
std::vector<std::string> Recent(const Project& m) {
  std::vector<std::string> out;
  for (const auto& r : m.AppSettings.RecentProject) out.push_back(RightTrim(r.str()));
  return out;
}

TEST(ProjectFiles, RecentProjects) {
  struct Case {
    std::vector<std::string> before;
    std::string open;
    std::vector<std::string> after;
  };
  // Opening a project that is already listed moves it to the front and keeps the order of the
  // others; a new one is pushed in at the front; blanks between entries are closed up, as in the
  // last case.
  const Case cases[] = {
      {{"A", "B", "C", "D", "E"}, "C", {"C", "A", "B", "D", ""}},
      {{"A", "B", "C", "D", "E"}, "F", {"F", "A", "B", "C", "D"}},
      {{"A", "B", "C", "D", "E"}, "A", {"A", "B", "C", "D", "E"}},
      {{"", "", "", "", ""}, "A", {"A", "", "", "", ""}},
      {{"A", "", "B", "", ""}, "B", {"B", "A", "", "", ""}},
  };
  for (const auto& c : cases) {
    ModelFixture f;
    for (int i = 1; i <= 5; ++i) f.model.AppSettings.RecentProject[i] = c.before[i - 1];
    f.model.ProjectPath = c.open;
    UpdateRecentProjects(f.model);
    EXPECT_EQ(Recent(f.model), c.after) << c.open;
  }
}

TEST(ProjectFiles, IniFileAbsentOldAndCurrent) {
  ModelFixture f;
  Project& m = f.model;
  // The stale entry shows that loading with no ini file clears the list rather than keeping what
  // was in memory.
  m.AppSettings.RecentProject[1] = "stale";
  LoadAppSettings(m);
  EXPECT_EQ(Recent(m), (std::vector<std::string>(5, "")));
  EXPECT_FALSE(std::filesystem::exists(m.ProgramFolder));  // nothing written

  // The earlier layout: 8 bytes (a version whose check exceeds 1000), then
  // five length-prefixed texts; read and rewritten in the current layout.
  std::filesystem::create_directories(m.ProgramFolder);
  std::vector<std::uint8_t> old = {0x20, 0x00, 0x05, 0x00, 0, 0, 0, 0};
  // Each text gets a two-byte length (low byte first, high byte zero) before its bytes; the second
  // text holds a Windows-1252 byte that must come back as UTF-8.
  for (std::string t : {"/p/one", "/p/Zw\xF6lf", "", "", ""}) {
    old.push_back(static_cast<std::uint8_t>(t.size()));
    old.push_back(0);
    old.insert(old.end(), t.begin(), t.end());
  }
  f.Write("data/orvel.ini", old);  // found whatever its case
  LoadAppSettings(m);
  EXPECT_EQ(Recent(m), (std::vector<std::string>{"/p/one", "/p/Zw\u00F6lf", "", "", ""}));
  const auto rewritten = f.Bytes("data/orvel.ini");
  // The old file is replaced by one of the full current size, whose leading Integer reads 4.
  ASSERT_EQ(rewritten.size(), kAppSettingsSize);
  EXPECT_EQ(ReadAt<Integer>(rewritten, 0), 4);

  ModelFixture g;
  // The first load finds no file in g's own folder; pointing g at m's folder then shows that the
  // rewritten file reads back as the same list.
  LoadAppSettings(g.model);
  g.model.ProgramFolder = m.ProgramFolder;
  LoadAppSettings(g.model);
  EXPECT_EQ(Recent(g.model), Recent(m));
}

TEST(ProjectFiles, OpenLastProjectFallsBackToTheDefault) {
  ModelFixture f;
  Project& m = f.model;
  m.AppSettings.RecentProject[1] = f.Path("gone");
  SaveAppSettings(m);
  // The stored last project is missing, so the load reports it, falls back to ORVEL in the program
  // folder and creates that file.
  OpenLastProject(m);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0], "ORVEL file " + f.Path("gone") + " Not Found.");
  EXPECT_EQ(m.ProjectPath, m.ProgramFolder + "/ORVEL");
  EXPECT_TRUE(std::filesystem::exists(m.ProgramFolder + "/ORVEL.orv"));
  EXPECT_EQ(Recent(m)[0], m.ProgramFolder + "/ORVEL");
  // The missing path is not dropped: it moves down to second place behind the fallback.
  EXPECT_EQ(Recent(m)[1], f.Path("gone"));
  EXPECT_EQ(f.ui.caption, "Orvella v4.0.0   " + m.ProjectPath);
}

TEST(ProjectFiles, NewProjectCopiesTheOpenOneAndClearsItsRuns) {
  ModelFixture f;
  NewProject(f, "src");
  Project& m = f.model;
  m.ProjectSetup.Channels.ChannelName[2] = "Outboard H";
  m.RunData.Results[0].Amp1x[2] = 4;
  m.RunData.CurrentStep = 2;
  SaveProjectPart(m, 1);
  SaveProjectPart(m, 2);
  // The balancing options beside the project go with it.
  const std::string options = R"({"format": "orvella-balx", "version": 1})";
  f.Write("src.balx", std::vector<std::uint8_t>(options.begin(), options.end()));
  m.ProjectPath = f.Path("copy");
  // The true argument makes this a new project copied from the source path: the set-up is kept,
  // the runs are cleared and the .balx file beside it is copied.
  OpenProject(m, true, f.Path("src"));
  EXPECT_TRUE(std::filesystem::exists(f.Path("copy.balx")));
  EXPECT_EQ(m.ProjectSetup.Channels.ChannelName[2].trimmed(), "Outboard H");
  EXPECT_EQ(m.RunData.CurrentStep, 0);
  EXPECT_EQ(m.RunData.Results[0].Amp1x[2], 0);
  // A .pset copy is only required when the source has one.
  EXPECT_TRUE(std::filesystem::exists(f.Path("copy.pset")) ||
              !std::filesystem::exists(f.Path("src.pset")));
  EXPECT_EQ(Recent(m)[0], f.Path("copy"));
}

TEST(ProjectFiles, OlderProjectLayoutIsConverted) {
  // An earlier file starts with two zero integers; read as a current set-up,
  // its bytes 14..29 (inside the first name) give the channel types and the
  // block size falls inside its run records.
  OldProjectRecord old;
  std::string first = "Motor OB H";
  // Each channel type is added as two characters, the value and then a zero; "Motor OB H" is 10
  // bytes long, so after the file's two leading Integers (4 bytes) the types fill file bytes
  // 14..29.
  for (int type : {5, 0, 1, 6, 6, 6, 6, 6}) first += {static_cast<char>(type), '\0'};
  first += "xxxxxx";
  old.ChannelNames[0] = Cp1252ToUtf8(first);
  old.ChannelNames[1] = "Fan inboard";
  old.Runs[0].Amp1x = {1.5f, 2.5f};
  old.Runs[0].Phase1x = {10, 20};
  old.Runs[0].RPM = 1780;
  old.Runs[1].Amp1x = {0.5f, 0.7f};
  old.Runs[5].Phase1x[3] = 90;  // read as a (repaired) block size
  old.Weight[0][0] = 3;
  old.Angle[0][0] = 45;
  old.Weight[1][9] = 8;  // plane 2 is not converted with one plane
  ModelFixture f;
  f.Write("old.orv", EncodeOldProject(old));
  f.model.ProjectPath = f.Path("old");
  LoadProject(f.model);
  const auto& c = f.model.ProjectSetup.Channels;
  const auto& r = f.model.RunData;
  // The checks show that channels 2 and 3 take the second and third type values of the list.
  ASSERT_EQ(c.ChannelType[2], kAcceleration);
  ASSERT_EQ(c.ChannelType[3], kVelocity);
  EXPECT_EQ(r.VersionMajor, 4);
  EXPECT_EQ(r.CurrentStep, 0);
  EXPECT_EQ(r.PlaneCount, 1);
  // The converted name keeps its embedded type bytes and is cut to 16 characters.
  EXPECT_EQ(c.ChannelName[2].str(), CutToChars(Cp1252ToUtf8(first), 16));
  EXPECT_EQ(c.ChannelName[3].trimmed(), "Fan inboard");
  EXPECT_EQ(r.Results[0].Amp1x[2], 1.5f);
  EXPECT_EQ(r.Results[0].Amp1x[3], 2.5f);
  EXPECT_EQ(r.Results[0].Phase1x[3], 20.0f);
  EXPECT_EQ(r.Results[0].RPM, 1780.0f);
  EXPECT_EQ(r.Results[1].Amp1x[3], 0.7f);
  // The old weight arrays move up by one run index: old Weight[0] becomes TrialWeights[1].
  EXPECT_EQ(r.TrialWeights[1].Weight[0], 3.0f);
  EXPECT_EQ(r.TrialWeights[1].Angle[0], 45.0f);
  EXPECT_EQ(r.TrialWeights[2].Weight[9], 0.0f);
  EXPECT_EQ(r.ResponseChannels, 2);
}

// Fails (or kills the process) part-way through writing a file.
class FaultyStore : public DiskFileStore {
 public:
  explicit FaultyStore(bool kill) : kill_(kill) {}
  bool armed = false;

 protected:
  // written_ counts every chunk, armed or not; once armed, a chunk goes through only while nothing
  // has been written yet, so a save made after arming stops after its first chunk, part-way
  // through the file.
  bool WriteChunk(int fd, const std::uint8_t* data, std::size_t size) override {
    if (armed && written_ > 0) {
      if (kill_) ::raise(SIGKILL);
      return false;
    }
    written_ += size;
    return DiskFileStore::WriteChunk(fd, data, size);
  }

 private:
  bool kill_;
  std::size_t written_ = 0;
};

TEST(ProjectFiles, InterruptedSaveLeavesTheOldFileWhole) {
  for (bool kill : {false, true}) {
    ModelFixture f;
    NewProject(f, "safe");
    const auto before = f.Bytes("safe.orv");
    f.model.RunData.Results[0].Amp1x[2] = 9.75f;
    for (std::size_t i = 1; i <= 2048; ++i) f.model.WaveBlock.at(i, 1) = 1.0f;

    FaultyStore faulty(kill);
    // A separate project on the faulty store gets the same path and the same changed data, so only
    // the store differs from f.model.
    Project m(f.ui, faulty, f.clock, f.model.ProgramFolder);
    m.ProjectPath = f.model.ProjectPath;
    m.RunData = f.model.RunData;
    m.WaveBlock = f.model.WaveBlock;
    m.SpectrumBlock = f.model.SpectrumBlock;
    faulty.armed = true;
    if (kill) {
      // The kill happens in a forked child, so SIGKILL ends only the child while the parent goes
      // on to check the file on disk.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        SaveProjectPart(m, 3);
        ::_exit(0);  // not reached: the store kills the process mid-write
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));
    } else {
      EXPECT_FALSE(SaveProjectPart(m, 3));
    }
    // The old file must still be there byte for byte, whether the write failed or the process
    // died.
    EXPECT_EQ(f.Bytes("safe.orv"), before) << (kill ? "killed" : "failed");

    // The same save without a fault gives the new file whole.
    ASSERT_TRUE(SaveProjectPart(f.model, 2));
    ASSERT_TRUE(SaveProjectPart(f.model, 3));
    const auto after = f.Bytes("safe.orv");
    // The file keeps its size, and the offsets read here place the wave block at byte 24576 and
    // Results[0].Amp1x[2] of the run part at 8192 + 780.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(ReadAt<float>(after, 24576), 1.0f);
    EXPECT_EQ(ReadAt<float>(after, 8192 + 772 + 4 + 4), 9.75f);
  }
}

// Damaged inputs: every reader survives them and repairs what it can.
TEST(ProjectFiles, DamagedFilesNeverCrash) {
  // A fixed seed gives the same random inputs on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::vector<std::vector<std::uint8_t>> inputs = {{}, {0}, std::vector<std::uint8_t>(100, 0xFF)};
  for (int n : {10, 400, 5000, 9000, 20000}) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(n));
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    inputs.push_back(b);
  }
  // A set-up whose first unit name claims 65535 bytes in a short file.
  std::vector<std::uint8_t> longName(600, 0);
  // Byte 0 is set and bytes 382..383 become 0xFFFF, the length that the existing comment says the
  // first unit name claims.
  longName[0] = 4;
  longName[382] = 0xFF;
  longName[383] = 0xFF;
  inputs.push_back(longName);
  // A valid file cut short in its set-up and in its run data.
  {
    ModelFixture f;
    NewProject(f, "cut");
    const auto full = f.Bytes("cut.orv");
    // 3000 bytes cut the file inside the set-up, which ends before byte 8192; 9000 bytes cut it
    // inside the run data that starts there.
    inputs.emplace_back(full.begin(), full.begin() + 3000);
    inputs.emplace_back(full.begin(), full.begin() + 9000);
  }
  for (const auto& in : inputs) {
    ModelFixture f;
    // The same bytes stand in for every file that the loads read, the ini file included.
    for (const char* ext : {".orv", ".pset", ".dpref"}) f.Write(std::string("x") + ext, in);
    std::filesystem::create_directories(f.model.ProgramFolder);
    f.Write("data/ORVEL.ini", in);
    f.model.ProjectPath = f.Path("x");
    LoadAppSettings(f.model);
    std::string refusal;
    // A refusal that comes with a reason must leave the file alone; a failure with no reason still
    // goes on to the range checks below.
    if (!LoadProject(f.model, &refusal) && !refusal.empty()) {
      // Refused: nothing is read, and the file is left as it was.
      EXPECT_EQ(f.Bytes("x.orv"), in);
      continue;
    }
    BuildOperationNames(f.model);
    const auto& a = f.model.ProjectSetup.Analyzer;
    EXPECT_GE(a.BlockSize, 1);
    EXPECT_LE(a.BlockSize, 8192);
    EXPECT_GE(a.Hardware, 0);
    EXPECT_LE(a.Hardware, 6);
    EXPECT_LE(f.model.WaveBlock.rows(), 8192u);
    EXPECT_LE(f.model.RunData.CurrentStep, 2 * f.model.RunData.PlaneCount + 3);
    // Saving after a damaged load must not grow the file past the larger of the input's size and a
    // fixed ceiling.
    SaveProjectPart(f.model, 3);
    EXPECT_LE(f.Bytes("x.orv").size(),
              std::max<std::size_t>(in.size(), 2646016 + 102400 * 9 + 102400));
  }
}

TEST(ProjectFiles, SavedFuzzInputsLoad) {
  const std::filesystem::path corpus = ORVELLA_FUZZ_CORPUS;
  // The corpus path comes from the build through ORVELLA_FUZZ_CORPUS; the test is skipped when
  // that folder is absent.
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no saved fuzz inputs";
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ModelFixture f;
    f.Write("x.orv", bytes);
    f.model.ProjectPath = f.Path("x");
    LoadProject(f.model);
    EXPECT_LE(f.model.ProjectSetup.Analyzer.BlockSize, 8192) << entry.path();
  }
}

}  // namespace
}  // namespace orvella
