// The analyser settings of the configuration dialog: lists per hardware and
// how stored values snap to them, field validation, the derived text and
// Apply with its table checks, flags and saving.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/core/ConfigSession.h"
#include "model/ProjectFiles.h"
#include "tests/support/RecordingConfigHooks.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

// Each test gets a fresh project: the path is set, the defaults are applied, and channel 1 is made
// the tach. hooks is the object handed to Apply, and the Apply tests read back its counters
// forgotten and hardwareSeen.
class ConfigSessionTest : public ::testing::Test {
 protected:
  ConfigSessionTest() {
    m.ProjectPath = fx.Path("machine");
    SetProjectDefaults(m);
    // The tach channel is set after SetProjectDefaults runs, and the Apply test checks that it
    // still reads 1 once the dialog's changes are written back.
    m.TachChannel = 1;
  }
  test::ModelFixture fx;
  // m reads fx.model in its initializer, so fx must stay declared above it, because members are
  // built in declaration order.
  Project& m = fx.model;
  test::RecordingConfigHooks hooks;
};

// Block sizes follow from lines at 2.56 samples per line: 200 lines is 512 samples, 400 is 1024,
// 800 is 2048, 1600 is 4096 and 3200 is 8192.
TEST_F(ConfigSessionTest, LinesOfferedOnSixteenChannelFrontEndFollowTheRate) {
  m.ProjectSetup.Analyzer.Hardware = 1;
  m.ProjectSetup.Analyzer.AnalysisRate = 1000;
  ConfigSession s(m);
  // At 1000 Hz hardware 1 stops at 800 lines, and doubling the rate to 2000 Hz adds 1600.
  EXPECT_EQ(s.LinesList(), (std::vector<int>{200, 400, 800}));
  s.cmbAFreq_Click(2000);
  EXPECT_EQ(s.LinesList(), (std::vector<int>{200, 400, 800, 1600}));
  // Back to a slow rate with 1600 lines chosen: the lines snap down to 800.
  s.cmbBSize_Click(1600);
  EXPECT_EQ(s.Analyzer.BlockSize, 4096);
  // 1600 lines leaves the list at 1000 Hz, so the block falls to the largest size still offered:
  // 800 lines times 2.56 gives 2048.
  s.cmbAFreq_Click(1000);
  EXPECT_EQ(s.Analyzer.BlockSize, 2048);

  // m still holds the 1000 Hz set above, because the session's clicks are not written back without
  // Apply. Hardware 0 offers 3200 lines at that same rate.
  m.ProjectSetup.Analyzer.Hardware = 0;
  EXPECT_EQ(ConfigSession(m).LinesList(), (std::vector<int>{200, 400, 800, 1600, 3200}));
}

// A session built from stored values moves them onto list entries. A rate between entries goes
// down to the lower one, and a rate outside the list goes to the nearest end. A block size goes to
// an offered size: 3000 down to 2048, 100 up to 512.
TEST_F(ConfigSessionTest, StoredRateAndBlockSizeSnapToTheLists) {
  struct Case {
    long hardware;
    double rate;
    long blockSize;
    double rateShown;
    long blockShown;
    int frequencyIndex;
    int linesIndex;
  };
  // frequencyIndex is the position in that hardware's FrequencyList; hardware 2 has 11 entries, so
  // 20000 sits at 10. linesIndex counts from 200 lines, so 2048 samples (800 lines) is 2 and 8192
  // (3200 lines) is 4.
  const Case cases[] = {
      {2, 1500, 2048, 1000, 2048, 6, 2},   // 1500 is not offered on hardware 2
      {2, 5, 2048, 10, 2048, 0, 2},        // below the first entry: the first
      {2, 1000, 3000, 1000, 2048, 6, 2},   // 3000 samples: 800 lines
      {2, 50000, 100, 20000, 512, 10, 0},  // above the last: the last; tiny block: 200 lines
      {0, 1500, 8192, 1000, 8192, 7, 4},   // front end: 1000 below 1500; 3200 lines
      {5, 1500, 1024, 1500, 1024, 8, 1},   // hardware 5 offers 1500
  };
  for (const auto& c : cases) {
    auto& a = m.ProjectSetup.Analyzer;
    a.Hardware = c.hardware, a.AnalysisRate = c.rate, a.BlockSize = c.blockSize;
    ConfigSession s(m);
    // All cases share one test, so the trace labels a failure with the hardware and rate of the
    // case that broke.
    SCOPED_TRACE(testing::Message() << "hw " << c.hardware << " rate " << c.rate);
    EXPECT_EQ(s.Analyzer.AnalysisRate, c.rateShown);
    EXPECT_EQ(s.Analyzer.BlockSize, c.blockShown);
    EXPECT_EQ(s.SelectFrequency(), c.frequencyIndex);
    EXPECT_EQ(s.SelectLines(), c.linesIndex);
  }
}

// The pairs give hardware number and list length. Every list starts at 10 Hz.
TEST_F(ConfigSessionTest, FrequencyListsPerHardware) {
  const std::pair<long, std::size_t> sizes[] = {{0, 19}, {1, 19}, {2, 11}, {3, 11},
                                                {4, 11}, {5, 20}, {6, 20}};
  for (auto [hw, n] : sizes) {
    m.ProjectSetup.Analyzer.Hardware = hw;
    const auto list = ConfigSession(m).FrequencyList();
    EXPECT_EQ(list.size(), n) << hw;
    EXPECT_EQ(list.front(), 10);
  }
  m.ProjectSetup.Analyzer.Hardware = 2;
  EXPECT_EQ(ConfigSession(m).FrequencyList().back(), 20000);
}

// Traced: 1024 samples are 400 lines. One block takes 1024 / (1000 × 2.56) = 0.4 s, five averages
// take 2.0 s, and 1000 Hz over 400 lines gives 2.5 Hz. The comparison is exact, spacing included.
TEST_F(ConfigSessionTest, DerivedTextOf1024SamplesAt1000Hz) {
  auto& a = m.ProjectSetup.Analyzer;
  a.BlockSize = 1024, a.AnalysisRate = 1000, a.Averages = 5;
  ConfigSession s(m);
  EXPECT_EQ(s.DerivedText(),
            "NOTE:  \n"
            " Valid RPM Range:                   300. - 6400. RPM\n"
            " Acquisition Time (per datablock):  0.4000 Seconds\n"
            " Acquisition Time (w/ Averaging):   2.000 Seconds\n"
            " Frequency Resolution:              2.500 Hz");
}

// The cases run in order on one session, so a refused entry leaves the value the previous case
// set: 5 before the first accepted entry, 50 after it. Fractions round to the nearest whole number
// before the range check, so 1.4 is taken as 1 and 50.6 becomes 51 and is refused. Surrounding
// spaces are ignored.
TEST_F(ConfigSessionTest, AveragesAcceptOneToFifty) {
  ConfigSession s(m);  // starts at 5
  struct Case {
    const char* text;
    int averages;
    bool refused;
  };
  const Case cases[] = {{"0", 5, true},     {"51", 5, true},    {"50", 50, false},
                        {"abc", 50, true},  {"1.4", 1, false},  {"50.4", 50, false},
                        {"50.6", 50, true}, {" 20 ", 20, false}};
  for (const auto& c : cases) {
    // The messages are cleared for each case, so the size check counts only this entry's message.
    fx.ui.messages.clear();
    EXPECT_EQ(s.SetAverages(c.text), !c.refused) << c.text;
    EXPECT_EQ(s.Analyzer.Averages, c.averages) << c.text;
    ASSERT_EQ(fx.ui.messages.size(), c.refused ? 1u : 0u) << c.text;
    if (c.refused) {
      EXPECT_EQ(fx.ui.messages[0], "1 < Number of Averages < 50\nInvalid Value Entered.");
    }
  }
}

// Both ends, 50 and 100, are accepted. A refused entry posts a message and keeps the last good
// value, shown with one decimal.
TEST_F(ConfigSessionTest, OverloadLevelFiftyToHundred) {
  ConfigSession s(m);
  s.Analyzer.OverloadPercent = 90;
  EXPECT_FALSE(s.CommitOverload("49.9"));
  EXPECT_EQ(fx.ui.messages.back(), "50 < Value < 100\nInvalid Overload Level Percentage.");
  EXPECT_EQ(s.OverloadText(), "90.0");
  EXPECT_FALSE(s.CommitOverload("100.01"));
  EXPECT_TRUE(s.CommitOverload("100"));
  EXPECT_EQ(s.OverloadText(), "100.0");
  EXPECT_TRUE(s.CommitOverload("50"));
  EXPECT_EQ(s.OverloadText(), "50.0");
}

// Out-of-range cutoffs are dropped without a message and the earlier values stay. Values are shown
// to four significant digits: 5.000 and 15.00 for rows 1 and 2.
TEST_F(ConfigSessionTest, CutoffsBelowTheRateOnly) {
  m.ProjectSetup.Analyzer.AnalysisRate = 1000;
  ConfigSession s(m);
  s.CommitCutoff(1, "1000");  // equal to the rate: dropped
  s.CommitCutoff(2, "-1");    // negative: dropped
  s.CommitCutoff(0, "999.5");
  EXPECT_TRUE(fx.ui.messages.empty());
  EXPECT_EQ(s.CutoffText(0), "999.5");
  EXPECT_EQ(s.CutoffText(1), "5.000");
  EXPECT_EQ(s.CutoffText(2), "15.00");
}

// The channel arrays are indexed by channel number, so index 2 is the first response channel and
// index 3 is the displacement channel set here. Each of the three hardware picks below resets the
// ranges of channels 2 and 3.
TEST_F(ConfigSessionTest, HardwareChangeSetsHighPassRangesAndLists) {
  m.ProjectSetup.Analyzer.AnalysisRate = 1500;
  m.ProjectSetup.Channels.ChannelType[3] = kDisplacement;
  ConfigSession s(m);
  s.cmbHardware_Click(0);
  EXPECT_EQ(s.Analyzer.HighPassOption, 1);
  EXPECT_FALSE(s.HardwareFramesVisible());
  EXPECT_EQ(s.Channels.RangeIndex[2], 11);
  EXPECT_EQ(s.Channels.FullScaleVolts[2], 20);
  s.cmbHardware_Click(3);
  EXPECT_TRUE(s.HardwareFramesVisible());
  EXPECT_EQ(s.Channels.FullScaleVolts[2], 5);
  EXPECT_EQ(s.Channels.FullScaleVolts[3], 25);  // displacement probes on the 25 V range
  EXPECT_EQ(s.Channels.Coupling[3], 2);
  s.cmbHardware_Click(6);
  // Hardware 6 turns the high-pass option off and has five channels, so channels 6 to 8 are marked
  // unused.
  EXPECT_EQ(s.Analyzer.HighPassOption, 0);
  EXPECT_EQ(s.ChannelCount(), 5);
  EXPECT_EQ(s.Channels.FullScaleVolts[2], 40);
  for (int ch = 6; ch <= 8; ++ch) EXPECT_EQ(s.Channels.ChannelType[ch], kUnused);
}

// Hardware 5 has frequency lists above but no place in the dialog's hardware list. Its index is
// therefore -1, and the text names it with a hint to pick another.
TEST_F(ConfigSessionTest, HardwareNotInTheListShowsAClearText) {
  m.ProjectSetup.Analyzer.Hardware = 5;
  ConfigSession s(m);
  EXPECT_EQ(s.HardwareIndex(), -1);
  EXPECT_EQ(s.HardwareText(), "Pellix 3 (not offered; choose to change)");
  m.ProjectSetup.Analyzer.Hardware = 3;
  EXPECT_EQ(ConfigSession(m).HardwareText(), "Surgent 20 with SX-7");
}

// Three velocity channels give three plane entries, each label padded to two characters. A stored
// count of 0 selects the last entry.
TEST_F(ConfigSessionTest, PlanesListOnePerResponseChannel) {
  for (int ch = 2; ch <= 4; ++ch) m.ProjectSetup.Channels.ChannelType[ch] = kVelocity;
  m.RunData.PlaneCount = 0;
  ConfigSession s(m);
  EXPECT_EQ(s.PlanesList(), (std::vector<std::string>{" 1", " 2", " 3"}));
  EXPECT_EQ(s.PlanesIndex(), 2);  // no planes stored: all response channels
  // List index 1 means two planes: the count is the index plus one.
  s.cmbNPlanes_Click(1);
  EXPECT_EQ(s.PlaneCount, 2);
}

// Each case starts from the defaults, where channel 1 is the tach and channel 2 the only response,
// and breaks one rule. Making channel 1 acceleration leaves no tach, making channel 3 a tach gives
// two, and making channel 2 unused leaves no response.
TEST_F(ConfigSessionTest, ApplyRefusesTablesWithoutOneTachOrAResponse) {
  struct Case {
    std::vector<std::pair<int, Integer>> types;
    const char* message;
  };
  const Case cases[] = {
      {{{1, kAcceleration}}, "A Tach Input Channel must be configured."},
      {{{3, kTach}}, "Only 1 Tach Input Channel can be configured."},
      {{{2, kUnused}}, "A Response Input Channel must be configured."},
  };
  for (const auto& c : cases) {
    SetProjectDefaults(m);
    const auto before = m.ProjectSetup.Channels.ChannelType;
    ConfigSession s(m);
    for (auto [ch, type] : c.types)
      s.CommitList(ch, kColType, type == kTach ? 3 : type == kUnused ? 4 : type);
    fx.ui.messages.clear();
    EXPECT_FALSE(s.Apply(hooks));
    ASSERT_EQ(fx.ui.messages.size(), 1u);
    EXPECT_EQ(fx.ui.messages[0], c.message);
    // A refused Apply writes nothing: the model's types, the applied state and the project file
    // all stay as they were.
    EXPECT_EQ(m.ProjectSetup.Channels.ChannelType, before);
    EXPECT_FALSE(s.Applied());
    EXPECT_FALSE(std::filesystem::exists(fx.Path("machine.orv")));
  }
}

// There are seven response channels (2 to 8) but eight planes stored, so Apply lowers the plane
// count to 7.
TEST_F(ConfigSessionTest, ApplyWritesBackLowersPlanesAndSaves) {
  m.RunData.PlaneCount = 8;
  m.RunData.Results[0].RPM = 1234;  // a reading taken while the dialog was open
  ConfigSession s(m);
  for (int ch = 2; ch <= 8; ++ch) s.CommitList(ch, kColType, 1);  // seven velocity channels
  s.CommitText(2, kColMvPerEu, "500");
  s.Analyzer.Reserved4[0] = 7;
  // The result changes after the session was built. The check below shows Apply keeps this newer
  // reading rather than the value the model held when the session opened.
  m.RunData.Results[0].RPM = 1800;
  ASSERT_TRUE(s.Apply(hooks));
  ASSERT_TRUE(s.Applied());
  EXPECT_EQ(m.RunData.ResponseChannels, 7);
  EXPECT_EQ(m.RunData.PlaneCount, 7);
  EXPECT_EQ(m.RunData.Results[0].RPM, 1800);
  // mV per EU converts as 1000 / 500 = 2.0 EU per volt. Channel 3 keeps its default of 10.
  EXPECT_DOUBLE_EQ(m.ProjectSetup.Channels.EUPerVolt[2], 2.0);  // 500 mV/EU
  EXPECT_DOUBLE_EQ(m.ProjectSetup.Channels.EUPerVolt[3], 10.0);
  // The value placed in the session's Reserved4 does not reach the model, which holds 0.
  EXPECT_EQ(m.ProjectSetup.Analyzer.Reserved4[0], 0);
  EXPECT_EQ(m.TachChannel, 1);
  // The wave buffer is sized to the 2048-sample block.
  EXPECT_EQ(m.WaveBlock.rows(), 2048u);
  EXPECT_EQ(hooks.forgotten, 0);
  EXPECT_FALSE(s.Applied()->hardwareReinit);

  // A second project reads both saved parts back from the file, which shows that Apply stored what
  // it wrote to m.
  Project loaded(fx.ui, fx.files, fx.clock, fx.Path("data"));
  loaded.ProjectPath = m.ProjectPath;
  LoadProjectPart(loaded, 1);
  LoadProjectPart(loaded, 2);
  EXPECT_EQ(loaded.ProjectSetup.Channels.ChannelType[8], kVelocity);
  EXPECT_EQ(loaded.RunData.PlaneCount, 7);
}

// A set-up that cannot be stored (the project's folder is gone) is still
// applied, and the operator is told it was not saved.
TEST_F(ConfigSessionTest, ApplyTellsWhenTheProjectCannotBeSaved) {
  // The project's folder does not exist, so saving fails. Apply still returns true and updates the
  // model, and its one message joins the path, the .orv extension and the system's error text.
  m.ProjectPath = fx.Path("gone/machine");
  ConfigSession s(m);
  s.CommitList(3, kColType, 1);
  ASSERT_TRUE(s.Apply(hooks));
  EXPECT_EQ(m.ProjectSetup.Channels.ChannelType[3], kVelocity);
  EXPECT_EQ(fx.ui.messages,
            (std::vector<std::string>{"Unable to save the project in " + fx.Path("gone/machine") +
                                      ".orv: No such file or directory."}));
}

// Of these cases, only the high-pass pick and an IEPE toggle ask for a hardware re-initialisation.
// Only the hardware change makes Apply forget the device, once, handing the new hardware number 4
// to the hooks.
TEST_F(ConfigSessionTest, ApplyFlagsReinitAndForgetsTheDevice) {
  struct Case {
    const char* what;
    void (*change)(ConfigSession&);
    bool reinit;
    bool forget;
  };
  const Case cases[] = {
      {"nothing", [](ConfigSession&) {}, false, false},
      {"HPF", [](ConfigSession& s) { s.optHPF_Click(0); }, true, false},
      {"IEPE", [](ConfigSession& s) { s.Toggle({2}, kColIepe); }, true, false},
      {"hardware", [](ConfigSession& s) { s.cmbHardware_Click(4); }, false, true},
      {"averages", [](ConfigSession& s) { s.SetAverages("10"); }, false, false},
  };
  for (const auto& c : cases) {
    // The model and the counter are reset so each case starts from the defaults with a zero count.
    SetProjectDefaults(m);
    hooks.forgotten = 0;
    ConfigSession s(m);
    c.change(s);
    ASSERT_TRUE(s.Apply(hooks)) << c.what;
    ASSERT_TRUE(s.Applied()) << c.what;
    EXPECT_EQ(s.Applied()->hardwareReinit, c.reinit) << c.what;
    EXPECT_EQ(hooks.forgotten, c.forget ? 1 : 0) << c.what;
    if (c.forget) {
      EXPECT_EQ(hooks.hardwareSeen, 4);
    }
  }
}

}  // namespace
}  // namespace orvella
