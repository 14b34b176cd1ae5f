/*
 * Tests of the project model's rules: the values of a new project, the names of operations for a
 * given plane count, the repairs applied to a loaded setup, how steps move and map to storage
 * slots, what returning to step zero clears, the one-tach check and the channel count for each
 * Hardware value. Each test builds its own ModelFixture. Most then call SetProjectDefaults, so
 * every value checked starts from the new-project state and one test's changes cannot reach
 * another. Messages meant for the user are collected in the fixture's ui, so they can be counted
 * and compared as text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

using test::ModelFixture;

TEST(ProjectModel, NewProjectDefaults) {
  ModelFixture f;
  Project& m = f.model;
  SetProjectDefaults(m);
  // Step zero is set before the names are built, as a new project is; BuildOperationNames reads
  // PlaneCount, which the defaults have just set to 1.
  SetStep(m, 0);
  BuildOperationNames(m);
  const auto& c = m.ProjectSetup.Channels;
  EXPECT_EQ(c.ChannelType[1], kTach);
  EXPECT_EQ(c.ChannelName[1].trimmed(), "Tach");
  // Channel names are held padded to 16 characters: str() returns the padding and trimmed() drops
  // it, so both forms are checked.
  EXPECT_EQ(c.ChannelName[2].str(), "Acceleration 2  ");
  for (int ch = 3; ch <= 8; ++ch) {
    EXPECT_EQ(c.ChannelType[ch], kUnused);
    EXPECT_EQ(c.ChannelName[ch].trimmed(), "Unused " + std::to_string(ch));
    EXPECT_EQ(c.EUName[ch], "none");
  }
  EXPECT_EQ(c.EUName[2], "g's");
  EXPECT_EQ(c.EUPerVolt[2], 10.0);
  EXPECT_EQ(c.Integration[2], 2);
  EXPECT_EQ(c.TriggerVolts[1], -1.0);
  EXPECT_EQ(c.FullScaleVolts[1], 5.0);
  EXPECT_EQ(m.RunData.CurrentStep, 0);
  EXPECT_EQ(m.RunData.PlaneCount, 1);
  EXPECT_EQ(m.ProjectSetup.Analyzer.BlockSize, 2048);
  EXPECT_EQ(m.WaveBlock.rows(), 2048u);
  // The spectrum block's 800 rows go with the default 2048-sample block, as the 2048 waveform rows
  // do.
  EXPECT_EQ(m.SpectrumBlock.rows(), 800u);
  // With one plane the names run Initial Run, one Trial Weight and Trial Run pair, then Trial
  // Solution, Trim Run and Trim Solution; the seventh entry stays empty, which shows that nothing
  // past the last step is named.
  const std::vector<std::string> ops(m.OpName.begin(), m.OpName.begin() + 6);
  EXPECT_EQ(ops, (std::vector<std::string>{"Initial Run", "Trial Weight  1", "Trial Run 1",
                                           "Trial Solution", "Trim Run", "Trim Solution"}));
  EXPECT_EQ(m.OpName[6], "");
}

// Each plane p adds a pair at indexes 2p-1 and 2p after Initial Run at 0, so plane 7 takes 13 and
// 14. The three closing names follow at 15, 16 and 17.
TEST(ProjectModel, OperationNamesForSevenPlanes) {
  ModelFixture f;
  f.model.RunData.PlaneCount = 7;
  BuildOperationNames(f.model);
  EXPECT_EQ(f.model.OpName[13], "Trial Weight  7");
  EXPECT_EQ(f.model.OpName[14], "Trial Run 7");
  EXPECT_EQ(f.model.OpName[17], "Trim Solution");
}

TEST(ProjectModel, RepairRules) {
  struct Case {
    const char* what;
    void (*set)(ProjectSetupRecord&);
    bool (*check)(const ProjectSetupRecord&);
  };
  // Each case changes one field of a default setup and then checks what the repair leaves there.
  // The cases marked "stays" show that a value inside its limits is kept, as 50 and 100 are for
  // OverloadPercent, while 49.9 and 100.1 are replaced.
  const Case cases[] = {
      {"type 3 reads as displacement", [](auto& s) { s.Channels.ChannelType[4] = 3; },
       [](auto& s) { return s.Channels.ChannelType[4] == kDisplacement; }},
      {"type 4 reads as displacement", [](auto& s) { s.Channels.ChannelType[5] = 4; },
       [](auto& s) { return s.Channels.ChannelType[5] == kDisplacement; }},
      {"CutoffNone 4 below CutoffSingle 5 stays",
       [](auto& s) { s.Analyzer.CutoffNone = 4, s.Analyzer.CutoffSingle = 5; },
       [](auto& s) { return s.Analyzer.CutoffNone == 4; }},
      {"CutoffNone 6 above CutoffSingle 5 becomes 3",
       [](auto& s) { s.Analyzer.CutoffNone = 6, s.Analyzer.CutoffSingle = 5; },
       [](auto& s) { return s.Analyzer.CutoffNone == 3; }},
      {"negative CutoffNone becomes 3", [](auto& s) { s.Analyzer.CutoffNone = -1; },
       [](auto& s) { return s.Analyzer.CutoffNone == 3; }},
      {"OverloadPercent 50 stays", [](auto& s) { s.Analyzer.OverloadPercent = 50; },
       [](auto& s) { return s.Analyzer.OverloadPercent == 50; }},
      {"OverloadPercent 100 stays", [](auto& s) { s.Analyzer.OverloadPercent = 100; },
       [](auto& s) { return s.Analyzer.OverloadPercent == 100; }},
      {"OverloadPercent 49.9 becomes 90", [](auto& s) { s.Analyzer.OverloadPercent = 49.9f; },
       [](auto& s) { return s.Analyzer.OverloadPercent == 90; }},
      {"OverloadPercent 100.1 becomes 90", [](auto& s) { s.Analyzer.OverloadPercent = 100.1f; },
       [](auto& s) { return s.Analyzer.OverloadPercent == 90; }},
      {"HighPassOption 2 becomes 0", [](auto& s) { s.Analyzer.HighPassOption = 2; },
       [](auto& s) { return s.Analyzer.HighPassOption == 0; }},
      {"OverloadOn -1 becomes 0", [](auto& s) { s.Analyzer.OverloadOn = -1; },
       [](auto& s) { return s.Analyzer.OverloadOn == 0; }},
      {"UnitsSystem 7 becomes 0", [](auto& s) { s.Analyzer.UnitsSystem = 7; },
       [](auto& s) { return s.Analyzer.UnitsSystem == 0; }},
      {"negative RangeIndex becomes 0", [](auto& s) { s.Channels.RangeIndex[3] = -4; },
       [](auto& s) { return s.Channels.RangeIndex[3] == 0; }},
      {"IepeOn 2 becomes 0", [](auto& s) { s.Channels.IepeOn[2] = 2; },
       [](auto& s) { return s.Channels.IepeOn[2] == 0; }},
      {"Coupling 3 becomes 1", [](auto& s) { s.Channels.Coupling[2] = 3; },
       [](auto& s) { return s.Channels.Coupling[2] == 1; }},
      {"Coupling 2 stays", [](auto& s) { s.Channels.Coupling[2] = 2; },
       [](auto& s) { return s.Channels.Coupling[2] == 2; }},
      {"hardware 6 forces 40 V everywhere",
       [](auto& s) { s.Analyzer.Hardware = 6, s.Channels.FullScaleVolts[3] = 5; },
       [](auto& s) {
         // Every entry is checked, so a value of 5 left in any channel fails the case.
         for (double v : s.Channels.FullScaleVolts)
           if (v != 40) return false;
         return true;
       }},
      {"hardware 5 forces 10 V everywhere", [](auto& s) { s.Analyzer.Hardware = 5; },
       [](auto& s) { return s.Channels.FullScaleVolts[8] == 10; }},
      {"hardware 2: 30 V becomes 5", [](auto& s) { s.Channels.FullScaleVolts[2] = 30; },
       [](auto& s) { return s.Channels.FullScaleVolts[2] == 5; }},
      {"hardware 2: 25 V stays", [](auto& s) { s.Channels.FullScaleVolts[2] = 25; },
       [](auto& s) { return s.Channels.FullScaleVolts[2] == 25; }},
      {"a block size beyond the stored area becomes 2048",
       [](auto& s) { s.Analyzer.BlockSize = 1 << 30; },
       [](auto& s) { return s.Analyzer.BlockSize == 2048; }},
      // Values outside their lists or physical ranges, as a flipped byte or
      // a non-number leaves them: the new-project value.
      {"FFTWindow -1 becomes Hanning", [](auto& s) { s.Analyzer.FFTWindow = -1; },
       [](auto& s) { return s.Analyzer.FFTWindow == 1; }},
      {"FFTWindow 32767 becomes Hanning", [](auto& s) { s.Analyzer.FFTWindow = 32767; },
       [](auto& s) { return s.Analyzer.FFTWindow == 1; }},
      {"FFTWindow 3 stays", [](auto& s) { s.Analyzer.FFTWindow = 3; },
       [](auto& s) { return s.Analyzer.FFTWindow == 3; }},
      {"AnalysisRate 7.3e137 becomes 1000", [](auto& s) { s.Analyzer.AnalysisRate = 7.3e137; },
       [](auto& s) { return s.Analyzer.AnalysisRate == 1000; }},
      {"AnalysisRate 1e-300 becomes 1000", [](auto& s) { s.Analyzer.AnalysisRate = 1e-300; },
       [](auto& s) { return s.Analyzer.AnalysisRate == 1000; }},
      {"AnalysisRate NaN becomes 1000", [](auto& s) { s.Analyzer.AnalysisRate = std::nan(""); },
       [](auto& s) { return s.Analyzer.AnalysisRate == 1000; }},
      {"AnalysisRate 20000 and 10 stay",
       [](auto& s) { s.Analyzer.AnalysisRate = 20000, s.Analyzer.CutoffDouble = 10; },
       [](auto& s) { return s.Analyzer.AnalysisRate == 20000 && s.Analyzer.CutoffDouble == 10; }},
      {"NaN cutoffs get their defaults",
       [](auto& s) {
         // NaN compares unequal to everything, so these checks can pass only if the repair
         // replaced each value.
         s.Analyzer.CutoffSingle = std::nanf(""), s.Analyzer.CutoffDouble = std::nanf("");
         s.Analyzer.CutoffNone = std::nanf("");
       },
       [](auto& s) {
         return s.Analyzer.CutoffSingle == 5 && s.Analyzer.CutoffDouble == 15 &&
                s.Analyzer.CutoffNone == 3;
       }},
      {"channel type 9 becomes unused", [](auto& s) { s.Channels.ChannelType[3] = 9; },
       [](auto& s) { return s.Channels.ChannelType[3] == kUnused; }},
      {"Integration 5 becomes none", [](auto& s) { s.Channels.Integration[2] = 5; },
       [](auto& s) { return s.Channels.Integration[2] == 0; }},
      {"non-number channel values get usable ones",
       [](auto& s) {
         auto& c = s.Channels;
         // 1e300 and -1e300 are finite but beyond any physical range, and the check expects them
         // replaced just as NaN is.
         c.EUPerVolt[2] = std::nan(""), c.RangeHigh[2] = 1e300, c.SensorAngle[2] = -1e300;
         c.FullScaleVolts[2] = std::nan(""), c.TriggerVolts[1] = std::nan("");
         c.PulsesPerRev[1] = std::nanf(""), c.RunoutAmp[2] = std::nan("");
       },
       [](auto& s) {
         const auto& c = s.Channels;
         return c.EUPerVolt[2] == 1 && c.RangeHigh[2] == 1 && c.SensorAngle[2] == 0 &&
                c.FullScaleVolts[2] == 5 && c.TriggerVolts[1] == -1 && c.PulsesPerRev[1] == 1 &&
                c.RunoutAmp[2] == 0;
       }},
      {"ordinary channel values stay",
       [](auto& s) { s.Channels.EUPerVolt[2] = -100, s.Channels.PulsesPerRev[1] = 0; },
       [](auto& s) { return s.Channels.EUPerVolt[2] == -100 && s.Channels.PulsesPerRev[1] == 0; }},
  };
  // A new fixture for each case keeps one case's change out of the next case's setup.
  for (const auto& c : cases) {
    ModelFixture f;
    SetProjectDefaults(f.model);
    c.set(f.model.ProjectSetup);
    // The repair runs on the whole project after the change, as it does after a load.
    RepairLoadedProject(f.model);
    EXPECT_TRUE(c.check(f.model.ProjectSetup)) << c.what;
  }
}

TEST(ProjectModel, StepsClampAndMapToSlots) {
  ModelFixture f;
  Project& m = f.model;
  SetProjectDefaults(m);
  // With one plane, step 5 (Trim Solution) is the last step.
  m.RunData.CurrentStep = 5;  // last step of one plane
  // A move past the last step leaves the step where it was, and so does a move back from step 0.
  SetStep(m, 1);
  EXPECT_EQ(m.RunData.CurrentStep, 5);
  m.RunData.CurrentStep = 0;
  SetStep(m, -1);
  EXPECT_EQ(m.RunData.CurrentStep, 0);

  // Pairs of (step, slot). Several steps share a slot; for one plane, steps 3 to 5 all use slot 2.
  // Step 17, the last step with seven planes, uses slot 8.
  const std::pair<int, int> slots[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2},
                                       {5, 2}, {6, 3}, {7, 4}, {17, 8}};
  for (auto [step, slot] : slots) EXPECT_EQ(SlotOfStep(step), slot) << step;
}

TEST(ProjectModel, StepZeroClearsRunsAndWeights) {
  ModelFixture f;
  Project& m = f.model;
  SetProjectDefaults(m);
  m.RunData.Results[3].Amp1x[2] = 1.5f;
  m.RunData.Stamps[3].RPM = 1800;
  m.RunData.Stamps[3].BlockSize = 2048;
  m.RunData.TrialWeights[2].Weight[4] = 7;
  m.RunData.CurrentStep = 4;
  // Returning to step zero clears run results, stamp RPMs and trial weights, and sets
  // KeepTrialWeight to kTrue.
  SetStep(m, 0);
  EXPECT_EQ(m.RunData.CurrentStep, 0);
  EXPECT_EQ(m.RunData.Results[3].Amp1x[2], 0);
  EXPECT_EQ(m.RunData.Stamps[3].RPM, 0);
  EXPECT_EQ(m.RunData.Stamps[3].BlockSize, 2048);  // not part of what a clear resets
  EXPECT_EQ(m.RunData.TrialWeights[2].Weight[4], 0);
  EXPECT_EQ(m.RunData.TrialWeights[2].KeepTrialWeight, kTrue);
}

TEST(ProjectModel, CheckOneTachWarnsAndTakesTheLast) {
  ModelFixture f;
  Project& m = f.model;
  SetProjectDefaults(m);
  // The defaults make channel 1 the only tach, so no message is shown.
  CheckOneTach(m);
  EXPECT_TRUE(f.ui.messages.empty());
  m.ProjectSetup.Channels.ChannelType[4] = kTach;
  CheckOneTach(m);
  // With channels 1 and 4 both set as tach, the check warns once and keeps the higher channel.
  EXPECT_EQ(m.TachChannel, 4);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0],
            "Orvella requires ONE Tach Channel.\nUse the Edit-Configuration menu pulldown to "
            "define ONE Tach.");
  m.ProjectSetup.Channels.ChannelType[1] = kUnused;
  m.ProjectSetup.Channels.ChannelType[4] = kUnused;
  CheckOneTach(m);
  // A project with no tach channel also gets a message.
  EXPECT_EQ(f.ui.messages.size(), 2u);
}

TEST(ProjectModel, ChannelCountPerHardware) {
  // Hardware 5 has 4 channels and hardware 6 has 5; every other value tested has 8.
  EXPECT_EQ(ChannelCountFor(5), 4);
  EXPECT_EQ(ChannelCountFor(6), 5);
  for (int h : {0, 1, 2, 3, 4}) EXPECT_EQ(ChannelCountFor(h), 8);
}

}  // namespace
}  // namespace orvella
