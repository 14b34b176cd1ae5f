// `orvella-cli runup` end to end: a coast-down through a mode, synthesised
// from the rotor's physics at 48 kHz and written as a recording with a tach
// channel, is configured as a device with acqlink-config, tracked through
// the project's acquisition cycle, kept beside the project, exported and
// deleted.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model/ProjectFiles.h"
#include "model/Units.h"
#include "tests/runup/CoastDownRotor.h"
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

class RunupCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvella-runup-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    if (std::getenv("ORVELLA_KEEP_TEST_FILES") == nullptr) fs::remove_all(dir, ec);
  }
  ProgramRun Exec(const std::string& program, const std::string& args) {
    ProgramRun r;
    const std::string cmd =
        program + " " + args + " >" + dir + "/stdout.txt 2>" + dir + "/stderr.txt";
    const int status = std::system(cmd.c_str());
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir + "/stdout.txt");
    r.err = Slurp(dir + "/stderr.txt");
    return r;
  }
  ProgramRun Cli(const std::string& args) { return Exec(ORVELLA_CLI, args); }

  // Hardware 2 at 48 kHz (an analysis span of 18750 Hz): the tach on
  // channel 1 (falling, half-way down its pulses), an accelerometer of
  // 10 g/V on channel 2.
  std::string MakeProject(const SweepRotor& r) {
    RecordingOperator ui;
    DiskFileStore files;
    SystemClock clock;
    Project m(ui, files, clock, dir + "/data/orvella");
    m.ProjectPath = dir + "/FAN";
    EXPECT_TRUE(LoadProject(m));
    auto& a = m.ProjectSetup.Analyzer;
    a.Hardware = 2;
    a.AnalysisRate = 18750;
    a.BlockSize = 8192;
    a.Averages = 1;
    auto& c = m.ProjectSetup.Channels;
    // The cycle's level is above the block mean: the pulse's mean is the
    // pulse level times its duty.
    c.TriggerVolts[1] = r.tachVolts / 2 - r.tachVolts * r.widthRev;
    c.TriggerSlope[1] = 0;
    c.PulsesPerRev[1] = 1;
    c.FullScaleVolts[1] = 10;
    c.ChannelType[2] = kAcceleration;
    c.ChannelName[2] = "Bearing";
    c.EUName[2] = "g's";
    c.EUPerVolt[2] = 10;
    c.Integration[2] = 0;
    c.FullScaleVolts[2] = 2;
    for (int ch = 3; ch <= 8; ++ch) c.ChannelType[ch] = kUnused;
    UpdateDerivedFactors(m);
    EXPECT_TRUE(SaveProjectPart(m, 1));
    EXPECT_TRUE(SaveProjectPart(m, 2));
    return m.ProjectPath;
  }

  // The coast-down as a 24-bit recording: tach (10 V full scale), sensor (2 V).
  void Record(const SweepRotor& r, const std::string& wav) {
    SweepSource source(r);
    std::vector<float> frames;
    frames.reserve(static_cast<std::size_t>(source.TotalSamples()) * 2);
    std::vector<float> tach(4096), sensor(4096);
    for (;;) {
      const std::size_t got = source.Next(tach, sensor);
      if (got == 0) break;
      for (std::size_t k = 0; k < got; ++k) {
        frames.push_back(tach[k] / 10);
        frames.push_back(sensor[k] / 2);
      }
    }
    WriteWav24(wav, frames, 2, static_cast<int>(r.sampleRate));
    ASSERT_EQ(Exec(ACQLINK_CONFIG, "add Coast recording --file " + wav + " --volts 10,2").exit, 0);
  }

  std::string dir;
};

TEST_F(RunupCli, RecordedCoastDownGivesTheCurveAndTheCriticalSpeed) {
  SweepRotor r;
  r.rpmPerSecond = 50;
  const std::string project = MakeProject(r);
  Record(r, dir + "/coast.wav");

  const ProgramRun run = Cli("runup " + project + " --device Coast --fast --from 2900 --to 700 " +
                             "--name \"first coast\" --csv " + dir + "/coast.csv");
  ASSERT_EQ(run.exit, 0) << run.err;
  // One JSON line: the mode.
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::ordered_json> criticals;
  while (std::getline(lines, line))
    if (!line.empty()) criticals.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(criticals.size(), 1u) << run.out;
  const auto& c = criticals[0];
  EXPECT_EQ(c["channel"], 2);
  EXPECT_NEAR(c["rpm"].get<double>(), r.modeRpm, 0.01 * r.modeRpm);
  EXPECT_NEAR(c["damping"].get<double>(), r.zeta, 0.1 * r.zeta);
  EXPECT_NEAR(c["amplification"].get<double>(), 1 / (2 * r.zeta), 0.1 / (2 * r.zeta));
  const double peak = std::abs(r.Truth(r.modeRpm)) * 10 / std::sqrt(2.0);  // g RMS
  EXPECT_NEAR(c["amplitude"].get<double>(), peak, 0.05 * peak);
  std::vector<std::string> keys;
  for (const auto& [key, value] : c.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"channel", "rpm", "damping", "amplification",
                                            "amplitude", "phase"}));

  // The CSV: a row per point and order, within the speeds asked for, the 1x
  // as the cycle shows it (g RMS, lag behind the tach) off the peak.
  const std::string csv = Slurp(dir + "/coast.csv");
  std::istringstream rows(csv);
  std::getline(rows, line);
  EXPECT_EQ(line, "rpm,channel,order,amplitude,phase\r");
  int ones = 0, twos = 0;
  double worstAmp = 0, worstPhase = 0;
  while (std::getline(rows, line)) {
    double rpm, amp, phase;
    int channel, order;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%d,%d,%lf,%lf", &rpm, &channel, &order, &amp, &phase),
              5)
        << line;
    EXPECT_EQ(channel, 2);
    EXPECT_GE(rpm, 690);
    EXPECT_LE(rpm, 2910);
    (order == 2 ? twos : ones) += 1;
    // Through the peak the 1x changes within a point and its tail leaks
    // into the 2x; the steady truth holds off the peak.
    if (std::fabs(rpm - r.modeRpm) < 3 * r.zeta * r.modeRpm) continue;
    if (order == 2) {
      EXPECT_NEAR(amp, r.secondVolts * 10 / std::sqrt(2.0), 0.007) << line;
      continue;
    }
    const auto truth = r.Truth(rpm);
    worstAmp = std::max(worstAmp, std::fabs(amp / (std::abs(truth) * 10 / std::sqrt(2.0)) - 1));
    double d = phase + std::arg(truth) * 180 / SweepRotor::kPi;
    worstPhase = std::max(worstPhase, std::fabs(d - 360 * std::round(d / 360)));
  }
  EXPECT_GT(ones, 150);
  EXPECT_EQ(ones, twos);
  EXPECT_LT(worstAmp, 0.01);
  EXPECT_LT(worstPhase, 1.0);

  // Kept beside the project, listed, exported as the same CSV.
  EXPECT_TRUE(fs::exists(dir + "/FAN.sweeps/first coast.sweep.json"));
  const ProgramRun list = Cli("runup " + project + " --list");
  ASSERT_EQ(list.exit, 0) << list.err;
  EXPECT_EQ(list.out.rfind("first coast\t", 0), 0u) << list.out;
  EXPECT_NE(list.out.find("Coast"), std::string::npos) << list.out;
  const ProgramRun exported =
      Cli("runup " + project + " --export \"first coast\" --csv " + dir + "/again.csv");
  ASSERT_EQ(exported.exit, 0) << exported.err;
  EXPECT_EQ(Slurp(dir + "/again.csv"), csv);
  EXPECT_EQ(exported.out, run.out);

  // A name taken is refused and leaves the kept sweep; deleting frees it.
  const ProgramRun again =
      Cli("runup " + project + " --device Coast --fast --name \"first coast\" " + "--csv " + dir +
          "/other.csv");
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("is stored already"), std::string::npos) << again.err;
  EXPECT_EQ(Cli("runup " + project + " --delete \"first coast\"").exit, 0);
  EXPECT_EQ(Cli("runup " + project + " --list").out, "");
  EXPECT_EQ(Cli("runup " + project + " --export \"first coast\" --csv " + dir + "/x.csv").exit, 1);
  EXPECT_EQ(Cli("runup " + project + " --list --delete x").exit, 2);
}

}  // namespace
}  // namespace orvella::testing
