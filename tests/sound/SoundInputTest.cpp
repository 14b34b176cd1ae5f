// The real inputs in process: an audio interface on the hardware-2 path
// through ALSA's file plugin with an overrun injected, the overrun rule on
// a counting stream, the refusal of a rate the interface cannot deliver,
// and recordings replayed once or in a loop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>

#include "sim/acqlink/LiveInput.h"
#include "sim/acqlink/WavFile.h"
#include "tests/hardware/HardwareFixture.h"
#include "tests/sound/RotorSignals.h"

namespace orvella::testing {
namespace {

// A stream of frames whose every value is its frame number, at a given
// rate; it fails one read with -EPIPE (an overrun) when asked to.
class CountingStream : public acqlink::CaptureStream {
 public:
  CountingStream(unsigned rate, int channels) : rate_(rate), channels_(channels) {}
  unsigned Rate() const override { return rate_; }
  int Channels() const override { return channels_; }
  long Read(float* out, long frames) override {
    if (++reads == overrunAtRead) {
      next += 5000;  // the frames the interface lost
      return -EPIPE;
    }
    for (long f = 0; f < frames; ++f, ++next)
      for (int c = 0; c < channels_; ++c) out[f * channels_ + c] = static_cast<float>(next);
    return frames;
  }
  bool Recover(int) override {
    ++recovered;
    return true;
  }
  int reads = 0, overrunAtRead = -1, recovered = 0;
  long next = 0;

 private:
  unsigned rate_;
  int channels_;
};

// A real ALSA stream with one overrun injected at a given read.
class OverrunOnce : public acqlink::CaptureStream {
 public:
  OverrunOnce(std::unique_ptr<acqlink::CaptureStream> inner, int atRead)
      : inner_(std::move(inner)), atRead_(atRead) {}
  unsigned Rate() const override { return inner_->Rate(); }
  int Channels() const override { return inner_->Channels(); }
  long Read(float* out, long frames) override {
    if (++reads_ == atRead_) {
      // The interface ran on while nobody read: frames are lost.
      std::vector<float> lost(static_cast<std::size_t>(3000 * Channels()));
      inner_->Read(lost.data(), 3000);
      return -EPIPE;
    }
    return inner_->Read(out, frames);
  }
  bool Recover(int error) override {
    ++recovered;
    return inner_->Recover(error);
  }
  int recovered = 0;

 private:
  std::unique_ptr<acqlink::CaptureStream> inner_;
  int atRead_;
  int reads_ = 0;
};

// The clock the inputs are paced by: a second at every reading.
std::shared_ptr<acqlink::Environment> SteppingEnv() {
  auto env = std::make_shared<acqlink::Environment>();
  env->time = std::make_shared<acqlink::SteppingTime>(1.0);
  return env;
}

acqlink::DeviceConfig AudioDevice(const std::string& name, const std::string& pcm) {
  acqlink::DeviceConfig d{
      name, acqlink::kAudioInterface, acqlink::StandardModules(acqlink::kAudioInterface), {}};
  d.pcm = pcm;
  d.inputs = 3;
  d.volts = {1, 2, 1};
  return d;
}

TEST(AudioInput, AnOverrunDropsTheUnreadScansSoEveryBlockIsContiguous) {
  auto owned = std::make_unique<CountingStream>(2560, 2);
  CountingStream& stream = *owned;
  stream.overrunAtRead = 3;
  acqlink::DeviceConfig config = AudioDevice("Card", "fake");
  config.volts = {1, 1};
  // Equal rates: the scans are the frames themselves.
  auto input = acqlink::MakeAudioInput(config, {2560, 1024, 4096}, std::move(owned), SteppingEnv());
  std::vector<float> block(1024 * acqlink::kLiveInputs);
  for (int b = 0; b < 6; ++b) {
    ASSERT_GE(input->Available(), 1024);
    input->Take(1024, block);
    for (long s = 1; s < 1024; ++s)
      ASSERT_EQ(block[static_cast<std::size_t>(s * 8)],
                block[static_cast<std::size_t>((s - 1) * 8)] + 1)
          << "block " << b << " scan " << s;
    EXPECT_EQ(block[2], 0.0f) << "inputs the interface lacks read 0 V";
  }
  EXPECT_EQ(input->Overruns(), 1);
  EXPECT_EQ(stream.recovered, 1);
}

// A clock the test sets.
class SetTime : public acqlink::TimeSource {
 public:
  double Seconds() override { return now; }
  double now = 0;
};

// A source without a clock of its own (ALSA's file plugin on a null PCM
// delivers at once) is read no faster than the clock: the window once read
// 40 s of it in 4 s. The first 0.25 s after the start (the interface's
// start, the resampler's warm-up) never reaches a block: the first average
// after connecting once read 2916.8 rpm.
TEST(AudioInput, IsReadNoFasterThanTheClockAndDropsItsStart) {
  auto clock = std::make_shared<SetTime>();
  auto env = std::make_shared<acqlink::Environment>();
  env->time = clock;
  acqlink::DeviceConfig config = AudioDevice("Card", "file");
  config.volts = {1, 1};
  auto input = acqlink::MakeAudioInput(config, {2560, 1024, 4096},
                                       std::make_unique<CountingStream>(2560, 2), env);
  const double settle = acqlink::kSettleSeconds, block = 1024 / 2560.0;
  std::vector<float> scans(1024 * acqlink::kLiveInputs);
  clock->now = settle + block - 0.01;
  EXPECT_LT(input->Available(), 1024);
  clock->now = settle + block;
  ASSERT_GE(input->Available(), 1024);
  input->Take(1024, scans);
  EXPECT_EQ(scans[0], settle * 2560) << "the first scan read follows the dropped start";
  for (int poll = 0; poll < 50; ++poll) EXPECT_LT(input->Available(), 1024) << "ahead of the clock";
  clock->now += block;
  EXPECT_GE(input->Available(), 1024);
}

TEST(AudioInput, RefusesASpanTheInterfaceRateCannotDeliver) {
  const acqlink::DeviceConfig config = AudioDevice("Card", "hw:7");
  // 44.1 kHz carries 19845 Hz, not 20000; 48 kHz does.
  try {
    acqlink::MakeAudioInput(config, {2.56 * 20000, 2048, 4096},
                            std::make_unique<CountingStream>(44100, 2), SteppingEnv());
    FAIL() << "accepted";
  } catch (const acqlink::Error& e) {
    EXPECT_EQ(e.number, acqlink::kErrRateUnsupported);
    EXPECT_STREQ(e.what(),
                 "audio interface \"hw:7\" runs at 44100 Hz: it cannot deliver an analysis span "
                 "of 20000 Hz (at most 19845 Hz)");
  }
  EXPECT_NO_THROW(acqlink::MakeAudioInput(config, {2.56 * 20000, 2048, 4096},
                                          std::make_unique<CountingStream>(48000, 2),
                                          SteppingEnv()));
}

TEST(AudioInput, TheRefusalReachesTheOperatorWhenAcquisitionStarts) {
  Bench b(2);
  b.m.ProjectSetup.Analyzer.AnalysisRate = 20000;
  b.env->openCapture = [](const acqlink::DeviceConfig&, int inputs, unsigned) {
    return std::make_unique<CountingStream>(44100, inputs);
  };
  b.Configure({AudioDevice("Card", "hw:7")});
  b.selector.name = "Card";
  EXPECT_EQ(b.path->SetupDevice().status(), kDeviceSetupError);
  ASSERT_EQ(b.ui.messages.size(), 1u);
  EXPECT_EQ(b.ui.messages[0],
            "Unable to Setup Hardware Device,  Error = 3009\n\naudio interface \"hw:7\" runs at "
            "44100 Hz: it cannot deliver an analysis span of 20000 Hz (at most 19845 Hz)");
}

TEST(AudioInput, AnOverrunThroughAlsaIsRecoveredAndTheRunStaysTrue) {
  Bench b(2);
  const std::string raw = b.dir + "/rotor.raw";
  Rotor rotor;
  WriteRawS32(raw, Synthesize(rotor, 12.0, 48000));
  WriteAsoundrc(b.dir + "/asoundrc", raw);
  setenv("ALSA_CONFIG_PATH", (b.dir + "/asoundrc").c_str(), 1);
  auto& c = b.m.ProjectSetup.Channels;
  c.TriggerVolts[1] = static_cast<Single>(TriggerLevel(rotor));
  c.TriggerSlope[1] = 1;
  c.ChannelType[3] = kAcceleration;
  UpdateDerivedFactors(b.m);
  OverrunOnce* stream = nullptr;
  b.env->openCapture = [&](const acqlink::DeviceConfig& d, int inputs, unsigned rate) {
    auto s = std::make_unique<OverrunOnce>(acqlink::OpenAlsaCapture(d.pcm, inputs, rate), 8);
    stream = s.get();
    return s;
  };
  b.Configure({AudioDevice("Card", "rotor")});
  b.selector.name = "Card";
  DeviceBlockSource source(*b.path);
  AcquisitionCycle cycle(b.m, b.run, source, &b.hooks);
  ASSERT_TRUE(cycle.Start()) << (b.ui.messages.empty() ? "" : b.ui.messages.back());
  int steps = 0;
  while (b.m.Run().AvgCount() < 5 && steps++ < 100) ASSERT_TRUE(cycle.Step());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->recovered, 1);
  EXPECT_EQ(b.path->OpenSet()->Overruns(), 1);
  // Every block after the overrun is whole: the 1x stays exact.
  const auto& r = b.m.RunData.Results[0];
  EXPECT_NEAR(r.RPM, 1800, 1);
  EXPECT_NEAR(r.Amp1x[2], 0.8 / std::sqrt(2.0), 0.005 * 0.8 / std::sqrt(2.0));
  EXPECT_NEAR(r.Phase1x[2], 60, 0.5);
  EXPECT_NEAR(r.Phase1x[3], 250, 0.5);
  b.run.AcquisitionStopped();
  EXPECT_FALSE(cycle.Step());
  unsetenv("ALSA_CONFIG_PATH");
}

// The guide's way to a sound card: Add as Analyzer in the selection
// window, then Accept. The card is configured while the window is open, and
// the set-up opens it and starts acquiring (it found no such device).
TEST(AudioInput, AddAsAnalyzerThenAcceptStartsAcquiring) {
  Bench b(2);
  b.Configure({Bench::DeviceFor(2, "A")});
  b.env->openCapture = [](const acqlink::DeviceConfig&, int inputs, unsigned) {
    return std::make_unique<CountingStream>(48000, inputs);
  };
  b.selector.act = [](DeviceSelection& s) {
    s.ListCapture = [] {
      return std::vector<acqlink::CaptureDeviceInfo>{
          {"hw:CARD=USB,DEV=0", "USB Audio CODEC", 2, 2, {44100, 48000}}};
    };
    s.FillCaptureList();
    ASSERT_EQ(s.AddCaptureDevice(0), "");
    s.Accept();
  };
  const DeviceResult started = b.path->SetupDevice();
  ASSERT_TRUE(started.ok()) << started.Describe();
  EXPECT_NE(std::find(b.ui.statuses.begin(), b.ui.statuses.end(), "Connected to USB Audio CODEC"),
            b.ui.statuses.end());
  EXPECT_EQ(b.path->OpenSet()->LiveInputs(), 2);
}

// A recording with fewer channels than the project uses is refused at the
// start: those channels would read 0 V and be saved as a run of zeros.
TEST(RecordingInput, WithoutTheChannelsInUseIsRefusedAtTheStart) {
  Bench b(2);
  const std::string wav = b.dir + "/mono.wav";
  {
    acqlink::WavWriter w(wav, 48000, 1);
    w.Write(std::vector<float>(48000, 0.0f));
    w.Close();
  }
  acqlink::DeviceConfig d{
      "Mono", acqlink::kRecording, acqlink::StandardModules(acqlink::kRecording), {}};
  d.file = wav;
  b.Configure({d});
  b.selector.name = "Mono";
  EXPECT_EQ(b.path->SetupDevice().status(), kDeviceSetupError);
  ASSERT_EQ(b.ui.messages.size(), 1u);
  EXPECT_EQ(b.ui.messages[0], "The recording " + wav + " has 1 channel: channel 2 has no input");
}

TEST(RecordingInput, PlaysOnceAndEndsWithItsNameOrLoops) {
  const test::TempFolder folder{"orvella-sound-"};
  const std::string dir = folder.path().string();
  // 2.5 blocks of 1024 frames at the scan rate, 2 channels of their frame
  // numbers scaled down.
  std::vector<float> frames(2560 * 2);
  for (std::size_t f = 0; f < 2560; ++f) frames[2 * f] = frames[2 * f + 1] = f / 4096.0f;
  {
    acqlink::WavWriter w(dir + "/take.wav", 2560, 2);
    w.Write(frames);
    w.Close();
  }
  auto env = std::make_shared<acqlink::Environment>();
  env->time = std::make_shared<acqlink::SteppingTime>(1.0);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    acqlink::DeviceConfig d{
        "Take", acqlink::kRecording, acqlink::StandardModules(acqlink::kRecording), {}};
    d.file = dir + "/take.wav";
    d.loop = loop;
    d.volts = {1, 4};
    auto input = acqlink::MakeRecordingInput(d, {2560, 1024, 4096}, env);
    std::vector<float> block(1024 * acqlink::kLiveInputs);
    for (int b = 0; b < 2; ++b) {
      ASSERT_EQ(input->Available(), 1024);
      input->Take(1024, block);
      EXPECT_FLOAT_EQ(block[8 * 5], (b * 1024 + 5) / 4096.0f);
      EXPECT_FLOAT_EQ(block[8 * 5 + 1], 4 * (b * 1024 + 5) / 4096.0f) << "volts per input";
    }
    if (!loop) {
      EXPECT_THROW(
          {
            try {
              input->Available();
            } catch (const acqlink::Error& e) {
              EXPECT_EQ(e.number, acqlink::kErrInputFailed);
              EXPECT_NE(std::string(e.what()).find("take.wav has ended"), std::string::npos);
              throw;
            }
          },
          acqlink::Error);
    } else {
      ASSERT_EQ(input->Available(), 1024);
      input->Take(1024, block);
      // Half a block of the end, then the start again.
      EXPECT_FLOAT_EQ(block[8 * 511], 2559 / 4096.0f);
      EXPECT_FLOAT_EQ(block[8 * 512], 0.0f);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(RecordingInput, RefusesARateTheSpanCannotComeFrom) {
  const test::TempFolder folder{"orvella-sound-"};
  const std::string dir = folder.path().string();
  auto env = std::make_shared<acqlink::Environment>();
  env->time = std::make_shared<acqlink::SteppingTime>(1.0);
  // A header saying 1 or 2 Hz would have the resampler make 2560 scans of
  // every frame; it is refused from the header, before anything is sized.
  const struct {
    int rate;
    const char* text;
  } cases[] = {
      {1, " is at 1 Hz: it cannot deliver an analysis span of 1000 Hz (at most 0 Hz)"},
      {2, " is at 2 Hz: it cannot deliver an analysis span of 1000 Hz (at most 0 Hz)"},
      {2000, " is at 2000 Hz: it cannot deliver an analysis span of 1000 Hz (at most 900 Hz)"},
  };
  for (const auto& c : cases) {
    const std::string file = dir + "/r" + std::to_string(c.rate) + ".wav";
    {
      acqlink::WavWriter w(file, c.rate, 1);
      w.Write(std::vector<float>(4, 0.5f));
      w.Close();
    }
    acqlink::DeviceConfig d{
        "Take", acqlink::kRecording, acqlink::StandardModules(acqlink::kRecording), {}};
    d.file = file;
    try {
      acqlink::MakeRecordingInput(d, {2560, 1024, 4096}, env);
      ADD_FAILURE() << c.rate << " Hz accepted";
    } catch (const acqlink::Error& e) {
      EXPECT_EQ(e.number, acqlink::kErrRateUnsupported) << c.rate;
      EXPECT_EQ(std::string(e.what()), "the recording " + file + c.text);
    }
  }
}

}  // namespace
}  // namespace orvella::testing
