// Recordings a technician brings back from a machine, good and bad, saved
// as runs through the programs a user runs. A good recording (16-bit or
// float, 44.1 or 48 kHz, with noise and a 2x) gives the rotor's 1x; a bad
// one either saves a true run and says what to watch (a clipped input) or
// saves nothing, says why and exits non-zero (no tach, a tach of the wrong
// polarity, a recording without the sensors' channels).
#include <gtest/gtest.h>

#include <functional>

#include "sim/acqlink/acqlink.h"
#include "tests/sound/SoundWork.h"

namespace orvella::testing {
namespace {

class BadSignals : public SoundWork {
 protected:
  // Writes the rotor as a recording, configures it as device `name` and
  // acquires the initial run from it with --save.
  ProgramRun SaveFrom(const std::string& name, const Rotor& r, double rate, int format,
                      int keepInputs = 3) {
    const std::string wav = dir + "/" + name + ".wav";
    WriteWav(wav, KeepInputs(Synthesize(r, 10.0, rate), 3, keepInputs), keepInputs,
             static_cast<int>(rate), format);
    const std::string volts = std::string("1,2,1").substr(0, 2 * keepInputs - 1);
    EXPECT_EQ(Config("add " + name + " recording --file " + wav + " --volts " + volts).exit, 0);
    return Cli("acquire " + project_ + " --device " + name + " --fast --step 0 --save");
  }
  // The initial run as the project file holds it.
  RunResult SavedInitialRun() {
    RecordingOperator ui;
    DiskFileStore files;
    SystemClock clock;
    Project m(ui, files, clock, dir + "/data/orvella");
    m.ProjectPath = project_;
    EXPECT_TRUE(LoadProject(m));
    return m.RunData.Results[0];
  }
};

TEST_F(BadSignals, GoodRecordingsWithNoiseAndHarmonicsSaveTheRotorsOneX) {
  struct Case {
    const char* name;
    double rate;
    int format;
  } cases[] = {{"float48k", 48000, SF_FORMAT_FLOAT}, {"pcm44k", 44100, SF_FORMAT_PCM_16}};
  rotor.noise = 0.01;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project_ = MakeProject(std::string("good-") + c.name, 1000);
    const ProgramRun r = SaveFrom(c.name, rotor, c.rate, c.format);
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectTruth(LastBlock(r), c.name);
    EXPECT_NEAR(SavedInitialRun().RPM, 1800, 2);
  }
}

// Each bad recording, and what the program must make of it. Today's
// program saved every one of them as a valid run and exited 0.
TEST_F(BadSignals, ARunWithoutAValidSpeedOrWithoutItsSensorsIsNotSaved) {
  struct Case {
    const char* name;
    std::function<void(Rotor&)> fault;
    int keepInputs;
    const char* says;
  } cases[] = {
      {"notach", [](Rotor& r) { r.tachVolts = 0; }, 3, "No tach pulses: the run was not saved"},
      // A sensor whose output falls on the tape, on a rising trigger.
      {"polarity", [](Rotor& r) { r.tachVolts = -0.6; }, 3,
       "No tach pulses: the run was not saved"},
      {"mono", [](Rotor&) {}, 1, "has 1 channel: channels 2 and 3 have no input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project_ = MakeProject(std::string("bad-") + c.name, 1000);
    Rotor r = rotor;
    r.noise = 0.002;
    c.fault(r);
    const ProgramRun run = SaveFrom(c.name, r, 48000, SF_FORMAT_PCM_16, c.keepInputs);
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(SavedInitialRun().RPM, 0) << "nothing saved";
    EXPECT_EQ(SavedInitialRun().Amp1x[2], 0) << "nothing saved";
  }
}

// Input 2 driven to 1.27 x its full scale: 42 % of its samples sit at the
// converter's limit and its 1x reads about 15 % low. The run is true in
// every other way, so it is saved, and the program says which channel
// clipped, in each block and on the status line.
TEST_F(BadSignals, AClippedInputIsMarkedInEveryBlockAndNamed) {
  project_ = MakeProject("clipped", 1000);
  Rotor r = rotor;
  r.sensors[0].volts = 2.54;  // input 2 takes 2 V at full scale
  const ProgramRun run = SaveFrom("clipped", r, 48000, SF_FORMAT_PCM_16);
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(run.err.find("Channel 2 clipped"), std::string::npos) << run.err;
  const nlohmann::json last = LastBlock(run);
  EXPECT_TRUE(last["channels"][0].value("clipped", false)) << last;
  EXPECT_FALSE(last["channels"][1].contains("clipped")) << last;
}

// A narrow reflective tape: the pulse lasts 0.6 % of a turn, 0.2 ms, half
// a sample at the analysis rate of 2560 Hz but 9 at the recording's
// 48 kHz; resampled, it no longer reaches the trigger level in every turn. The crossings are found
// at 48 kHz, so the speed and the phases stay true.
TEST_F(BadSignals, ANarrowTachPulseStillGivesTheTrueSpeedAndPhase) {
  for (double rate : {48000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    project_ = MakeProject("narrow" + std::to_string(int(rate)), 1000);
    Rotor r = rotor;
    r.pulseWidth = 0.006;
    r.noise = 0.002;
    const ProgramRun run = SaveFrom("narrow" + std::to_string(int(rate)), r, rate, SF_FORMAT_FLOAT);
    ASSERT_EQ(run.exit, 0) << run.err;
    ExpectTruth(LastBlock(run), "narrow pulse");
  }
}

// A recording of 8 blocks acquired with --blocks 10: the 8 good blocks
// hold a full average of 5, which is saved, and the program says the
// recording was shorter than asked. One of 3 blocks cannot make a run:
// nothing is saved, the program says how many good blocks there were and
// exits 1.
TEST_F(BadSignals, ARecordingShorterThanAskedSavesWhatItHoldsAndSaysSo) {
  struct Case {
    const char* name;
    double seconds;
    int exit;
    const char* says;
    double savedRpm;
  } cases[] = {
      {"eight", 6.6, 0, "the recording ended after 8 good blocks of the 10 asked for", 1800},
      {"three", 2.6, 1,
       "the recording ended after 3 good blocks; a run needs 5: the run was not saved", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project_ = MakeProject(std::string("short-") + c.name, 1000);
    const std::string wav = dir + "/" + c.name + ".wav";
    WriteWav(wav, Synthesize(rotor, c.seconds, 48000), 3, 48000, SF_FORMAT_FLOAT);
    ASSERT_EQ(
        Config(std::string("add ") + c.name + " recording --file " + wav + " --volts 1,2,1").exit,
        0);
    const ProgramRun run =
        Cli("acquire " + project_ + " --device " + c.name + " --fast --blocks 10 --save");
    EXPECT_EQ(run.exit, c.exit) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NEAR(SavedInitialRun().RPM, c.savedRpm, 2);
  }
}

// The window remembered device "B trim" in orvella.xml; a device named on
// the command line wins over it.
TEST_F(BadSignals, ADeviceNamedOnTheCommandLineWinsOverTheRememberedOne) {
  project_ = MakeProject("named", 1000);
  ASSERT_EQ(Config("add \"A initial\" recording --file " + dir + "/rotor.wav --volts 1,2,1").exit,
            0);
  ASSERT_EQ(Config("add \"B trim\" recording --file " + dir + "/rotor.wav --volts 1,2,1").exit, 0);
  {
    auto env = std::make_shared<acqlink::Environment>();
    env->devicesPath = dir + "/data/acqlink/devices.xml";
    acqlink::System system(env);
    auto set = system.AddDeviceSet();
    for (long i = 1; i <= set->DescriptorCount(); ++i) {
      if (set->Descriptor(i).Name != "B trim") continue;
      auto device = set->CreateDevice(i);
      device->ConnectionName("B trim");
      device->Prepare();
      device->Open();
    }
    ASSERT_EQ(set->OpenedCount(), 1);
    fs::create_directories(dir + "/data/orvella");
    system.SaveConfiguration(dir + "/data/orvella/orvella.xml");
  }
  const ProgramRun run = Cli("acquire " + project_ + " --device \"A initial\" --fast --blocks 1");
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(run.err.find("Connected to A initial"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("B trim"), std::string::npos) << run.err;
  // Without --device the remembered device is used, as before.
  const ProgramRun remembered = Cli("acquire " + project_ + " --fast --blocks 1");
  ASSERT_EQ(remembered.exit, 0) << remembered.err;
  EXPECT_NE(remembered.err.find("Connected to B trim"), std::string::npos) << remembered.err;
}

}  // namespace
}  // namespace orvella::testing
