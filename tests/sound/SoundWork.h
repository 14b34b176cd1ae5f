// The work folder of the sound tests that run the programs a user runs:
// acqlink-config configures the devices and orvella-cli acquires, records
// and saves through the hardware-2 path. The folder is the programs' data
// folder and its ALSA configuration holds the "rotor" PCM (ALSA's file
// plugin replaying synthesised rotor signals at 48 kHz).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "tests/sound/RotorSignals.h"

namespace orvella::testing {

namespace fs = std::filesystem;

struct ProgramRun {
  int exit = -1;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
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

}  // namespace orvella::testing
