// Acquisition from a sound card and from recordings, end to end through
// the programs a user runs: acqlink-config configures the devices and
// orvella-cli acquires (and records) through the hardware-2 path. The sound
// card is ALSA's file plugin replaying synthesised rotor signals at 48 kHz,
// so no sound hardware is needed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <cerrno>
#include <cstring>

#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "sim/acqlink/WavFile.h"
#include "tests/sound/SoundWork.h"

namespace orvella::testing {
namespace {

TEST_F(SoundWork, AudioInterfaceAndRecordingGiveTheSynthesisedOneXAtTwoAnalysisRates) {
  ASSERT_EQ(Config("add Card audio --pcm rotor --inputs 3 --volts 1,2,1").exit, 0);
  ASSERT_EQ(Config("add Take recording --file " + dir + "/rotor.wav --volts 1,2,1").exit, 0);
  const ProgramRun list = Config("list");
  EXPECT_NE(list.out.find("Card\taudio (2001)"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Take\trecording (2002)"), std::string::npos) << list.out;
  // 1280 and 2560 samples per second: both resampled from 48 kHz.
  for (double span : {500.0, 1000.0}) {
    SCOPED_TRACE(span);
    const std::string project = MakeProject("rotor" + std::to_string(int(span)), span);
    std::vector<nlohmann::json> results;
    for (const char* device : {"Card", "Take"}) {
      const ProgramRun r = Cli("acquire " + project + " --device " + device + " --fast --blocks 5");
      ASSERT_EQ(r.exit, 0) << r.err;
      EXPECT_NE(r.err.find(std::string("Connected to ") + device), std::string::npos) << r.err;
      results.push_back(LastBlock(r));
      ExpectTruth(results.back(), device);
    }
    // The recording holds the signals the interface delivered: the same
    // numbers, up to its 24-bit samples and the interface's first 0.25 s,
    // which never reach a block (its blocks start that much later).
    for (int s = 0; s < 2; ++s) {
      const auto& card = results[0]["channels"][s];
      const auto& take = results[1]["channels"][s];
      EXPECT_NEAR(card["amp1x"].get<double>(), take["amp1x"].get<double>(), 1e-4);
      EXPECT_NEAR(card["phase1x"].get<double>(), take["phase1x"].get<double>(), 5e-3);
    }
  }
}

// What `record` writes replays as the same blocks: the recording is at the
// analyser's rate, so the replay needs no resampling and every sample of
// every block comes back exactly. The numbers agree closely, not to the
// last digit: the interface's tach crossings were found at its own 48 kHz,
// the replay's at the 2560 Hz of the recording.
TEST_F(SoundWork, RecordWritesWhatTheDeviceDeliveredAndItReplaysTheSame) {
  ASSERT_EQ(Config("add Card audio --pcm rotor --inputs 3 --volts 1,2,1").exit, 0);
  const std::string project = MakeProject("rotor", 1000);
  const std::string wav = dir + "/take.wav";
  const ProgramRun rec = Cli("record " + project + " --device Card --fast --blocks 5 --out " + wav);
  ASSERT_EQ(rec.exit, 0) << rec.err;
  const acqlink::WavInfo info = acqlink::ProbeWav(wav);
  EXPECT_EQ(info.rate, 2560);
  EXPECT_EQ(info.channels, 8);
  EXPECT_EQ(info.frames, 5 * 2048);

  ASSERT_EQ(Config("add Replay recording --file " + wav).exit, 0);
  const ProgramRun live = Cli("acquire " + project + " --device Card --fast --blocks 5");
  const ProgramRun replay = Cli("acquire " + project + " --device Replay --fast --blocks 5");
  ASSERT_EQ(live.exit, 0) << live.err;
  ASSERT_EQ(replay.exit, 0) << replay.err;
  std::istringstream liveLines(live.out), replayLines(replay.out);
  std::string liveLine, replayLine;
  int blocks = 0;
  while (std::getline(liveLines, liveLine) && std::getline(replayLines, replayLine)) {
    SCOPED_TRACE(liveLine + "\n" + replayLine);
    const auto a = nlohmann::json::parse(liveLine), b = nlohmann::json::parse(replayLine);
    EXPECT_EQ(a["block"], b["block"]);
    EXPECT_NEAR(a["rpm"].get<double>(), b["rpm"].get<double>(), 0.2);
    for (int s = 0; s < 2; ++s) {
      const auto &x = a["channels"][s], &y = b["channels"][s];
      EXPECT_NEAR(x["amp1x"].get<double>(), y["amp1x"].get<double>(), 1e-3);
      EXPECT_NEAR(x["phase1x"].get<double>(), y["phase1x"].get<double>(), 0.1);
      EXPECT_EQ(x["overall"], y["overall"]) << "the same samples";
    }
    ++blocks;
  }
  EXPECT_EQ(blocks, 5);
  // A sixth block is not in the recording: the replay ends and says so.
  const ProgramRun beyond = Cli("acquire " + project + " --device Replay --fast --blocks 6");
  EXPECT_EQ(beyond.exit, 1);
  EXPECT_NE(beyond.err.find("orvella-cli: acquisition stopped after 5 blocks: Unable to Read "
                            "Hardware Device,  Error = 3010: the recording " +
                            wav + " has ended"),
            std::string::npos)
      << beyond.err;

  // Refused: a folder as --out; a span whose sample rate is not whole.
  EXPECT_EQ(Cli("record " + project + " --device Card --fast --blocks 1 --out " + dir).exit, 2);
  const std::string slow = MakeProject("slow", 10);
  const ProgramRun odd = Cli("record " + slow + " --device Card --fast --blocks 1 --out " + wav);
  EXPECT_EQ(odd.exit, 1);
  EXPECT_NE(odd.err.find("needs a whole sample rate"), std::string::npos) << odd.err;
  EXPECT_EQ(acqlink::ProbeWav(wav).frames, 5 * 2048) << "a refused recording leaves the file";
}

// A fan with one plane and two sensors: its unbalance is a mass the plane
// can cancel. Initial, trial and trim runs are recordings; the program
// acquires each through a recording device and saves it, the trial
// solution comes from its balance report, and the trim recording is made
// with that correction on the fan.
TEST_F(SoundWork, OnePlaneFanJobFromThreeRecordingsRemovesTheVibration) {
  using C = std::complex<double>;
  const auto deg = [](double d) { return d * kTwoPi / 360; };
  const std::vector<C> influence = {std::polar(0.02, deg(110)), std::polar(0.008, deg(200))};
  // Grams; the report's rounding of the correction leaves a little.
  const C unbalance = std::polar(20.3, deg(131.4));
  const C trial = std::polar(10.0, deg(0));  // removed after the trial run
  const auto record = [&](const std::string& name, C weight) {
    Rotor r = rotor;
    for (std::size_t s = 0; s < 2; ++s) {
      const C v = influence[s] * (unbalance + weight);
      r.sensors[s] = {std::abs(v), std::arg(v) * 360 / kTwoPi};
    }
    const std::string wav = dir + "/" + name + ".wav";
    WriteWav24(wav, Synthesize(r, 10.0, 48000), 3, 48000);
    ASSERT_EQ(Config("add " + name + " recording --file " + wav + " --volts 1,2,1").exit, 0);
  };
  const auto acquire = [&](const std::string& device, int step) {
    const ProgramRun r = Cli("acquire " + project_ + " --device " + device + " --fast --step " +
                             std::to_string(step) + " --save");
    EXPECT_EQ(r.exit, 0) << r.err;
    return r.exit == 0 ? LastBlock(r) : nlohmann::json();
  };

  project_ = MakeProject("fan", 1000);
  {
    RecordingOperator ui;
    DiskFileStore files;
    SystemClock clock;
    Project m(ui, files, clock, dir + "/data/orvella");
    m.ProjectPath = project_;
    ASSERT_TRUE(LoadProject(m));
    m.RunData.TrialWeights[1].Weight[0] = 10;
    m.RunData.TrialWeights[1].Angle[0] = 0;
    m.RunData.TrialWeights[1].KeepTrialWeight = 0;
    ASSERT_TRUE(SaveProjectPart(m, 2));
  }
  record("initial", 0);
  record("trial", trial);
  const nlohmann::json initial = acquire("initial", 0);
  acquire("trial", 2);
  const ProgramRun report = Cli("report " + project_);
  ASSERT_EQ(report.exit, 0) << report.err;
  // "ADD:\t2.178 @ 195°"
  const std::size_t at = report.out.find("ADD:\t");
  ASSERT_NE(at, std::string::npos) << report.out;
  double mass = 0, angle = 0;
  ASSERT_EQ(std::sscanf(report.out.c_str() + at, "ADD:\t%lf @ %lf", &mass, &angle), 2);
  EXPECT_NEAR(mass, 20.3, 0.2);
  EXPECT_NEAR(angle, 311.4, 1.5);

  record("trim", std::polar(mass, deg(angle)));
  const nlohmann::json trim = acquire("trim", 4);
  ASSERT_FALSE(trim.is_null());
  EXPECT_NEAR(trim["rpm"].get<double>(), 1800, 2);
  for (int s = 0; s < 2; ++s) {
    const double before = initial["channels"][s]["amp1x"].get<double>();
    const double after = trim["channels"][s]["amp1x"].get<double>();
    EXPECT_GT(after, 0);
    EXPECT_LT(after, 0.05 * before) << "channel " << s + 2 << ": " << before << " -> " << after;
  }
}

}  // namespace
}  // namespace orvella::testing
