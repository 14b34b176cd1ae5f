/*
 * Tests Save Data and Pause/Continue against a real project folder. Each test builds a Project
 * over a file store, a RecordingOperator that collects messages and a fixed clock, sets
 * ProjectPath, then calls LoadProject before editing the run data or blocks. SaveData then runs
 * with a RunState. A second Project over the same folder reloads and checks what reached disk,
 * with blocks read only after LoadProjectPart. Store subclasses make writes fail or kill the
 * process, to check that a failed save is reported and keeps acquiring, and that it leaves the old
 * run whole.
 */
#include "mainwindow/core/RunRecording.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella {
namespace {

// Every WriteAll reports failure, so no save through this store can succeed.
class FailingStore : public DiskFileStore {
 public:
  bool WriteAll(const std::string&, const std::vector<std::uint8_t>&) override { return false; }
};

struct TempProject {
  std::filesystem::path dir;
  TempProject() {
    // The pid and test name make the folder distinct per process and per test. The remove_all
    // below clears leftovers from an earlier run with the same name.
    dir = std::filesystem::temp_directory_path() /
          ("orvella-recording-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~TempProject() { std::filesystem::remove_all(dir); }
};

struct Services {
  RecordingOperator ui;
  FixedClock clock{{DateFromParts(2024, 1, 2), 0}};
};

TEST(SaveData, StoresTheCurrentSlotAndPausesARunningAcquisition) {
  struct Case {
    bool acquiring;
    bool paused;
  };
  // A running acquisition is expected to be paused by the save, while an idle one reports no
  // pause. Both must end with AcqContinue false.
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    TempProject tmp;
    Services s;
    DiskFileStore files;
    Project m(s.ui, files, s.clock, tmp.dir.string());
    m.ProjectPath = (tmp.dir / "rotor").string();
    LoadProject(m);  // creates the project
    m.RunData.CurrentStep = 2;
    m.RunData.Results[1].Amp1x[2] = 1.25f;
    m.RunData.Results[1].RPM = 1799.5f;
    m.WaveBlock.at(7, 2) = 0.5f;
    m.SpectrumBlock.at(3, 2) = 0.25f;
    RunState run;
    run.Switch(c.acquiring);

    const SaveDataResult r = SaveData(m, run);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(r.paused, c.paused);
    EXPECT_FALSE(run.AcqContinue());
    EXPECT_TRUE(s.ui.messages.empty());

    // A fresh Project reads only what the save put on disk, not the values still held in memory by
    // m.
    Project again(s.ui, files, s.clock, tmp.dir.string());
    again.ProjectPath = m.ProjectPath;
    LoadProject(again);
    EXPECT_EQ(again.RunData.CurrentStep, 2);
    EXPECT_EQ(again.RunData.Results[1].Amp1x[2], 1.25f);
    EXPECT_EQ(again.RunData.Results[1].RPM, 1799.5f);
    LoadProjectPart(again, 3);
    EXPECT_EQ(again.WaveBlock.at(7, 2), 0.5f);
    EXPECT_EQ(again.SpectrumBlock.at(3, 2), 0.25f);
  }
}

TEST(SaveData, AFailedSaveIsReportedAndKeepsAcquiring) {
  TempProject tmp;
  Services s;
  FailingStore files;
  Project m(s.ui, files, s.clock, tmp.dir.string());
  SetProjectDefaults(m);
  m.ProjectPath = (tmp.dir / "rotor").string();
  RunState run;
  run.Switch(true);
  // A failed save pauses nothing: AcqContinue stays true and exactly one message is raised.
  const SaveDataResult r = SaveData(m, run);
  EXPECT_FALSE(r.saved);
  EXPECT_FALSE(r.paused);
  EXPECT_TRUE(run.AcqContinue());
  ASSERT_EQ(s.ui.messages.size(), 1u);
  // The message must name the project file, which is ProjectPath plus ".orv".
  EXPECT_NE(s.ui.messages[0].find("rotor.orv"), std::string::npos);
}

// Fails the n-th replacement of a file (a disk that fills up between two
// writes), or kills the process at the n-th chunk written.
class FaultAtStore : public DiskFileStore {
 public:
  int failWrite = 0;
  int killAtChunk = 0;
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    // writes_ starts at 0 and is incremented before the compare, so failWrite 0 never fires. With
    // failWrite 2, the first file is replaced and the second write fails.
    if (++writes_ == failWrite) return false;
    return DiskFileStore::WriteAll(path, bytes);
  }

 protected:
  bool WriteChunk(int fd, const std::uint8_t* data, std::size_t size) override {
    // SIGKILL cannot be caught, so the process dies mid-file without running any cleanup, as in a
    // power loss.
    if (++chunks_ == killAtChunk) ::raise(SIGKILL);
    return DiskFileStore::WriteChunk(fd, data, size);
  }

 private:
  int writes_ = 0;
  int chunks_ = 0;
};

std::set<std::string> FolderEntries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// Save Data changes the run data and the blocks of the slot: after a failed
// or killed save the project holds the old run whole, after a save that
// reported success the new one, never a mix; and no temporary file outlives
// the next load.
TEST(SaveData, LandsTheRunAndItsBlocksTogetherOrNotAtAll) {
  struct Case {
    const char* name;
    int failWrite;
    int killAtChunk;  // of 64 KiB: the project file takes 41
  };
  for (const Case c : {Case{"first write fails", 1, 0}, Case{"second write fails", 2, 0},
                       Case{"killed early", 0, 3}, Case{"killed after one file", 0, 50}}) {
    SCOPED_TRACE(c.name);
    TempProject tmp;
    Services s;
    DiskFileStore disk;
    Project m(s.ui, disk, s.clock, tmp.dir.string());
    m.ProjectPath = (tmp.dir / "rotor").string();
    LoadProject(m);
    m.RunData.CurrentStep = 2;
    // Snapshot of the folder after creation. After the faulted save and a reload it must be
    // identical, so no temporary file is left behind.
    const auto entries = FolderEntries(tmp.dir);

    FaultAtStore faulty;
    faulty.failWrite = c.failWrite;
    faulty.killAtChunk = c.killAtChunk;
    Project saving(s.ui, faulty, s.clock, tmp.dir.string());
    saving.ProjectPath = m.ProjectPath;
    LoadProject(saving);
    saving.RunData.CurrentStep = 2;
    saving.RunData.Results[1].Amp1x[2] = 2.5f;
    for (float& v : saving.WaveBlock.all()) v = 2.5f;
    for (float& v : saving.SpectrumBlock.all()) v = 2.5f;
    bool saved = false;
    if (c.killAtChunk > 0) {
      // The kill must end only a child process, so the parent survives to inspect the folder. A
      // child that finishes exits 0 and counts as saved.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        RunState idle;
        SaveData(saving, idle);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      // A save that writes fewer chunks ends before the kill, saved.
      saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
      RunState idle;
      saved = SaveData(saving, idle).saved;
      // A message is raised exactly when the save fails.
      EXPECT_EQ(s.ui.messages.empty(), saved);
    }

    Project again(s.ui, disk, s.clock, tmp.dir.string());
    again.ProjectPath = m.ProjectPath;
    LoadProject(again);
    LoadProjectPart(again, 3);
    // Either everything holds the new 2.5 or everything holds the 0 of the freshly created
    // project. Samples at several indexes of both blocks catch a mix of old and new.
    const float expected = saved ? 2.5f : 0.0f;
    EXPECT_EQ(again.RunData.Results[1].Amp1x[2], expected);
    EXPECT_EQ(again.WaveBlock.at(1, 2), expected);
    EXPECT_EQ(again.WaveBlock.at(2048, 8), expected);
    EXPECT_EQ(again.SpectrumBlock.at(800, 8), expected);
    EXPECT_EQ(FolderEntries(tmp.dir), entries);
  }
}

TEST(PauseContinue, TogglesWithoutRestartingTheAverage) {
  RunState run;
  run.Switch(true);
  run.AdvanceAverage(5);
  // PauseContinue returns the new AcqContinue state: false after the first toggle, true after the
  // second.
  EXPECT_FALSE(PauseContinue(run));
  EXPECT_FALSE(run.AcqContinue());
  EXPECT_TRUE(PauseContinue(run));
  EXPECT_TRUE(run.AcqContinue());
  // The count read after both toggles must be 1, showing that pausing and continuing do not
  // restart the average.
  EXPECT_EQ(run.AvgCount(), 1);
}

}  // namespace
}  // namespace orvella
