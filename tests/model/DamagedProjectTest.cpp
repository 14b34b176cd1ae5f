// Project files that are not a project's: a load refuses them, naming the
// file and what is wrong, reads nothing and writes nothing; what can be read
// of them can be opened as a copy.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "model/ProjectFiles.h"
#include "model/Records.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

using test::ModelFixture;

// A project with a stored run, its blocks and a trial weight.
std::vector<std::uint8_t> GoodProject(ModelFixture& f) {
  f.model.ProjectPath = f.Path("good");
  LoadProject(f.model);
  auto& rd = f.model.RunData;
  rd.CurrentStep = 2;
  rd.Results[1].Amp1x[2] = 3.5f;
  rd.Results[1].RPM = 1795;
  rd.TrialWeights[1].Weight[0] = 12;
  f.model.WaveBlock.at(5, 2) = 0.75f;
  EXPECT_TRUE(StoreProjectParts(f.model, {1, 2, 3}));
  return f.Bytes("good.orv");
}

std::size_t SetupEnd(const std::vector<std::uint8_t>& bytes) {
  std::size_t at = 382;
  for (int i = 0; i < 8; ++i) {
    std::uint16_t length = 0;
    std::memcpy(&length, bytes.data() + at, 2);
    at += 2 + length;
  }
  return at;
}

template <typename T>
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  return bytes;
}

TEST(DamagedProject, RefusedWithItsReasonAndNeverWritten) {
  ModelFixture g;
  const auto good = GoodProject(g);
  const std::size_t e = SetupEnd(good);
  std::uint16_t firstName = 0;
  std::memcpy(&firstName, good.data() + 382, 2);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"block size 0", Patched<std::int32_t>(good, e + 594, 0), "its block size reads 0,"},
      {"block size -1", Patched<std::int32_t>(good, e + 594, -1), "its block size reads -1,"},
      // One flipped bit in a unit name's length shifts every later field.
      {"unit name length", Patched<std::uint16_t>(good, 382, firstName ^ 0x1000),
       "its unit names run past the set-up into the run data"},
      {"cut in the run data",
       {good.begin(), good.begin() + 9000},
       "it is 9000 bytes long, too short for a project file with run data (15540 bytes at least)"},
      {"cut in the set-up", {good.begin(), good.begin() + 200}, "it is 200 bytes long, too short"},
      {"version bytes lost", Patched<std::int32_t>(good, 0, 0),
       "its version reads 0.0, the layout of earlier versions, but its run data were saved by "
       "version 4.0"},
      {"earlier layout cut short", std::vector<std::uint8_t>(1000, 0),
       "too short for a project file of an earlier version (1968 bytes at least)"},
  };
  for (const auto& c : cases) {
    ModelFixture f;
    f.Write("d.orv", c.bytes);
    f.model.ProjectPath = f.Path("d");
    f.model.RunData.PlaneCount = 5;  // what was open before stays
    std::string refusal;
    EXPECT_FALSE(LoadProject(f.model, &refusal)) << c.name;
    EXPECT_EQ(refusal.rfind("Cannot open " + f.Path("d.orv") + ": ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.name << ": " << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
    EXPECT_EQ(f.model.RunData.PlaneCount, 5) << c.name;
    EXPECT_EQ(f.Bytes("d.orv"), c.bytes) << c.name;
    EXPECT_FALSE(std::filesystem::exists(f.Path("d.pset"))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(f.Path("d.dpref"))) << c.name;
    // Without a place for the refusal, the operator reads it.
    f.ui.messages.clear();
    EXPECT_FALSE(LoadProject(f.model));
    EXPECT_EQ(f.ui.messages, std::vector<std::string>{refusal});
  }
}

// A project whose first save stored its set-up alone (a machine picture
// chosen for a project that had no file yet) ends after the set-up: it
// opens, with no runs.
TEST(DamagedProject, ASetUpSavedAloneOpens) {
  ModelFixture g;
  const auto good = GoodProject(g);
  ProjectSetupRecord setup;
  const auto setupBytes = static_cast<long>(DecodeProjectSetup(good, setup));
  ModelFixture f;
  f.Write("s.orv", {good.begin(), good.begin() + setupBytes});
  f.model.ProjectPath = f.Path("s");
  std::string refusal;
  EXPECT_TRUE(LoadProject(f.model, &refusal)) << refusal;
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.BlockSize, g.model.ProjectSetup.Analyzer.BlockSize);
}

TEST(DamagedProject, SomethingOtherThanAFileIsRefused) {
  ModelFixture f;
  std::filesystem::create_directory(f.Path("folder.orv"));
  std::filesystem::create_symlink("/dev/zero", f.Path("zero.orv"));
  std::filesystem::create_symlink(f.Path("absent"), f.Path("dangling.orv"));
  const std::pair<const char*, const char*> cases[] = {
      {"folder", "it is a folder, not a project file"},
      {"zero", "it is a device, not a project file"},
      {"dangling", "it is a link to a missing file, not a project file"}};
  for (const auto& [name, reason] : cases) {
    f.model.ProjectPath = f.Path(name);
    std::string refusal;
    EXPECT_FALSE(LoadProject(f.model, &refusal)) << name;
    EXPECT_EQ(refusal,
              "Cannot open " + f.Path(name) + ".orv: " + reason + ". The file was left as it is.");
  }
  EXPECT_TRUE(std::filesystem::is_empty(f.Path("folder.orv")));
  EXPECT_FALSE(std::filesystem::exists(f.Path("absent")));
}

TEST(DamagedProject, EmptyFileAndEarlierLayoutAreStillOpened) {
  ModelFixture f;
  // An empty file is a new project's, as a missing one.
  f.Write("empty.orv", {});
  f.model.ProjectPath = f.Path("empty");
  std::string refusal;
  EXPECT_TRUE(LoadProject(f.model, &refusal)) << refusal;
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.BlockSize, 2048);
  EXPECT_GE(f.Bytes("empty.orv").size(), 15540u);

  // An earlier file whose bytes read as a block size below 1 is converted,
  // not replaced by a new project.
  OldProjectRecord old;
  old.Weight[0][0] = 3;
  old.Angle[0][0] = 45;
  f.Write("old.orv", EncodeOldProject(old));
  f.model.ProjectPath = f.Path("old");
  EXPECT_TRUE(LoadProject(f.model, &refusal)) << refusal;
  EXPECT_EQ(f.model.ProjectSetup.Analyzer.BlockSize, 2048);
  EXPECT_EQ(f.model.RunData.TrialWeights[1].Weight[0], 3.0f);
  EXPECT_EQ(f.model.RunData.TrialWeights[1].Angle[0], 45.0f);
}

TEST(DamagedProject, ACopyKeepsWhatCanBeRead) {
  ModelFixture f;
  const auto good = GoodProject(f);
  const auto damaged = Patched<std::int32_t>(good, SetupEnd(good) + 594, 0);
  f.Write("d.orv", damaged);
  f.Write("d.pset", f.Bytes("good.pset"));
  f.Write("d-copy.orv", {1});  // taken: the next free name is used
  EXPECT_EQ(FreeCopyBase(f.model, f.Path("d")), f.Path("d-copy2"));

  ASSERT_TRUE(WriteReadableCopy(f.model, f.Path("d"), f.Path("d-copy2")));
  EXPECT_EQ(f.Bytes("d.orv"), damaged);
  EXPECT_EQ(f.Bytes("d-copy2.pset"), f.Bytes("d.pset"));
  ModelFixture g;
  g.model.ProjectPath = f.Path("d-copy2");
  std::string refusal;
  ASSERT_TRUE(LoadProject(g.model, &refusal)) << refusal;
  const auto& rd = g.model.RunData;
  EXPECT_EQ(g.model.ProjectSetup.Analyzer.BlockSize, 2048);
  EXPECT_EQ(rd.CurrentStep, 2);
  EXPECT_EQ(rd.Results[1].Amp1x[2], 3.5f);
  EXPECT_EQ(rd.Results[1].RPM, 1795.0f);
  EXPECT_EQ(rd.TrialWeights[1].Weight[0], 12.0f);
  LoadProjectPart(g.model, 3);
  EXPECT_EQ(g.model.WaveBlock.at(5, 2), 0.75f);

  // Nothing readable (a folder) gives a new project.
  std::filesystem::create_directory(f.Path("dir.orv"));
  ASSERT_TRUE(WriteReadableCopy(f.model, f.Path("dir"), f.Path("dir-copy")));
  g.model.ProjectPath = f.Path("dir-copy");
  ASSERT_TRUE(LoadProject(g.model, &refusal)) << refusal;
  EXPECT_EQ(g.model.RunData.Results[1].RPM, 0.0f);
}

}  // namespace
}  // namespace orvella
