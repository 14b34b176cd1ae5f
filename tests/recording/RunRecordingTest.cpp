#include "RunRecording.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ProjectFiles.h"
#include "Units.h"

namespace orvella {
namespace {

class FailingStore : public DiskFileStore {
 public:
  bool WriteAll(const std::string&, const std::vector<std::uint8_t>&) override { return false; }
};

struct TempProject {
  std::filesystem::path dir;
  TempProject() {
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
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    TempProject tmp;
    Services s;
    DiskFileStore files;
    Model m(s.ui, files, s.clock, tmp.dir.string());
    m.ProjectPath = (tmp.dir / "rotor").string();
    LoadProject(m);  // creates the project
    m.RunData.CurrentStep = 2;
    m.RunData.Results[1].Amp1x[2] = 1.25f;
    m.RunData.Results[1].RPM = 1799.5f;
    m.WaveBlock.at(7, 2) = 0.5f;
    m.SpectrumBlock.at(3, 2) = 0.25f;
    m.AcqContinue = c.acquiring ? kTrue : kFalse;

    const SaveDataResult r = SaveData(m);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(r.paused, c.paused);
    EXPECT_FALSE(m.AcqContinue);
    EXPECT_TRUE(s.ui.messages.empty());

    Model again(s.ui, files, s.clock, tmp.dir.string());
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
  Model m(s.ui, files, s.clock, tmp.dir.string());
  SetProjectDefaults(m);
  m.ProjectPath = (tmp.dir / "rotor").string();
  m.AcqContinue = kTrue;
  const SaveDataResult r = SaveData(m);
  EXPECT_FALSE(r.saved);
  EXPECT_FALSE(r.paused);
  EXPECT_TRUE(m.AcqContinue);
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_NE(s.ui.messages[0].find("rotor.orv"), std::string::npos);
}

TEST(PauseContinue, Toggles) {
  Services s;
  DiskFileStore files;
  Model m(s.ui, files, s.clock, "/nonexistent");
  m.AcqContinue = kTrue;
  EXPECT_FALSE(PauseContinue(m));
  EXPECT_EQ(m.AcqContinue, kFalse);
  EXPECT_TRUE(PauseContinue(m));
  EXPECT_EQ(m.AcqContinue, kTrue);
}

}  // namespace
}  // namespace orvella
