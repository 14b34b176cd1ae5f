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
#include "tests/sound/RotorSignals.h"

namespace orvella::testing {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exit = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A work folder that the programs see as their data folder and whose ALSA
// configuration holds the "rotor" PCM.
class SoundWork : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvella-sound-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("ALSA_CONFIG_PATH", (dir + "/asoundrc").c_str(), 1);
    signals = Synthesize(rotor, 10.0, 48000);
    WriteRawS32(dir + "/rotor.raw", signals);
    WriteAsoundrc(dir + "/asoundrc", dir + "/rotor.raw");
    WriteWav24(dir + "/rotor.wav", signals, 3, 48000);
  }
  void TearDown() override {
    // ORVELLA_KEEP_TEST_FILES keeps the recordings and projects to look at.
    if (std::getenv("ORVELLA_KEEP_TEST_FILES") != nullptr) {
      std::printf("kept %s\n", dir.c_str());
      return;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  ProgramRun Exec(const std::string& program, const std::string& args) {
    ProgramRun r;
    const std::string cmd =
        program + " " + args + " >" + dir + "/stdout.txt 2>" + dir + "/stderr.txt";
    const int status = std::system(cmd.c_str());
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir + "/stdout.txt");
    r.err = Slurp(dir + "/stderr.txt");
    // A run that did not end by itself says how, for the failure message.
    if (status == -1)
      r.err += "\n(the command could not be run: " + std::string(std::strerror(errno)) + ")";
    else if (WIFSIGNALED(status))
      r.err += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return r;
  }
  ProgramRun Cli(const std::string& args) { return Exec(ORVELLA_CLI, args); }
  ProgramRun Config(const std::string& args) { return Exec(ACQLINK_CONFIG, args); }

  // A project on hardware 2: the tach on channel 1 (rising, halfway up the
  // coupled pulse), accelerometers of 10 g/V on channels 2 and 3.
  std::string MakeProject(const std::string& name, double analysisRate) {
    RecordingOperator ui;
    DiskFileStore files;
    SystemClock clock;
    Project m(ui, files, clock, dir + "/data/orvella");
    m.ProjectPath = dir + "/" + name;
    EXPECT_TRUE(LoadProject(m));
    auto& a = m.ProjectSetup.Analyzer;
    a.Hardware = 2;
    a.AnalysisRate = static_cast<Single>(analysisRate);
    a.BlockSize = 2048;
    a.Averages = 5;
    a.FFTWindow = 1;
    auto& c = m.ProjectSetup.Channels;
    c.TriggerVolts[1] = static_cast<Single>(TriggerLevel(rotor));
    c.TriggerSlope[1] = 1;
    c.PulsesPerRev[1] = 1;
    for (int ch : {2, 3}) {
      c.ChannelType[ch] = kAcceleration;
      c.ChannelName[ch] = "Accel " + std::to_string(ch);
      c.EUName[ch] = "g's";
      c.EUPerVolt[ch] = 10;
      c.Integration[ch] = 0;
      c.RangeIndex[ch] = 0;
      c.FullScaleVolts[ch] = c.FullScaleVolts[1];
    }
    m.RunData.ResponseChannels = 2;
    UpdateDerivedFactors(m);
    EXPECT_TRUE(SaveProjectPart(m, 1));
    EXPECT_TRUE(SaveProjectPart(m, 2));
    return m.ProjectPath;
  }

  // The last JSON line of an acquisition.
  static nlohmann::json LastBlock(const ProgramRun& r) {
    std::istringstream lines(r.out);
    std::string line, last;
    while (std::getline(lines, line))
      if (!line.empty()) last = line;
    return nlohmann::json::parse(last);
  }

  void ExpectTruth(const nlohmann::json& block, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(block["rpm"].get<double>(), rotor.hz * 60, 0.005 * rotor.hz * 60);
    ASSERT_EQ(block["channels"].size(), 2u);
    for (int s = 0; s < 2; ++s) {
      const auto& ch = block["channels"][s];
      const auto& v = rotor.sensors[static_cast<std::size_t>(s)];
      // Acceleration is shown as RMS.
      const double amp = v.volts * 10 / std::sqrt(2.0);
      EXPECT_EQ(ch["channel"].get<int>(), s + 2);
      EXPECT_NEAR(ch["amp1x"].get<double>(), amp, 0.005 * amp) << "channel " << s + 2;
      double dphase = ch["phase1x"].get<double>() - v.degrees;
      dphase -= 360 * std::round(dphase / 360);
      EXPECT_NEAR(dphase, 0, 0.5) << "channel " << s + 2 << " phase " << ch["phase1x"];
    }
  }

  std::string dir, project_;
  Rotor rotor;
  std::vector<float> signals;
};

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
    // The recording holds the samples the interface delivered: the same
    // numbers, up to its 24-bit samples.
    for (int s = 0; s < 2; ++s) {
      const auto& card = results[0]["channels"][s];
      const auto& take = results[1]["channels"][s];
      EXPECT_NEAR(card["amp1x"].get<double>(), take["amp1x"].get<double>(), 1e-4);
      EXPECT_NEAR(card["phase1x"].get<double>(), take["phase1x"].get<double>(), 1e-3);
    }
  }
}

// What `record` writes replays as the same blocks: the recording is at the
// analyser's rate, so the replay needs no resampling and every number of
// every block comes back exactly.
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
  EXPECT_EQ(replay.out, live.out);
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
