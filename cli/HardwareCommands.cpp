// One whole acquisition of a stored project on its hardware: the hardware
// path of the project's Hardware with the simulated machine on the
// analyser's inputs, or a configured audio interface or recording. Status
// texts go to stderr as they change, one JSON line per block taken to
// stdout; with --save the run is stored as "Save Data" does. `record`
// takes the same blocks and writes them to a WAV file instead.
#include "cli/HardwareCommands.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/DevicePath.h"
#include "acquisition/core/HardwarePaths.h"
#include "acquisition/core/SignalFaults.h"
#include "cli/CliSupport.h"
#include "mainwindow/core/AcquisitionControl.h"
#include "mainwindow/core/RunRecording.h"
#include "model/BlockGeometry.h"
#include "model/ProjectFiles.h"
#include "sim/MachineFeed.h"
#include "sim/acqlink/WavFile.h"

namespace orvella::cli {

namespace {

// Prints every status text as it changes.
class StatusPrintingOperator : public PrintingOperator {
 public:
  void SetStatus(const std::string& text) override {
    if (text == last_) return;
    last_ = text;
    std::cerr << text << '\n';
  }
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    PrintingOperator::ShowMessage(text, icon);
    // One line: a reason after a blank line follows a colon.
    message.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\n\n") == 0) {
        message += ": ";
        ++i;
      } else {
        message += text[i] == '\n' ? ' ' : text[i];
      }
    }
  }
  std::string message;  // the last message on one line

 private:
  std::string last_;
};

double Shortest(float v) {
  if (!std::isfinite(v)) return 0;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  double d = 0;
  std::from_chars(text, end, d);
  return d;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void FeedBlock(void* user, double rate, std::int32_t n, float* block) {
  static_cast<sim::MachineFeed*>(user)->NextBlock(
      rate, n, std::span<float>(block, static_cast<std::size_t>(8) * static_cast<std::size_t>(n)));
}

}  // namespace

void Acquire(const AcquireArgs& args, const BlockTaken& taken_block) {
  StatusPrintingOperator ui;
  std::unique_ptr<FileStore> store;
  if (args.save) {
    store = std::make_unique<DiskFileStore>();
  } else {
    store = std::make_unique<ReadOnlyFileStore>();  // the run is not saved
  }
  FileStore& files = *store;
  SystemClock clock;
  Project m(ui, files, clock, DefaultProgramFolder());
  LoadProjectArgument(m, args.project, args.save);
  if (args.step >= 0) {
    const int last = 2 * m.RunData.PlaneCount + 3;
    if (args.step > last)
      throw CommandError("--step must be 0 to " + std::to_string(last) + " for this project");
    m.RunData.CurrentStep = static_cast<Integer>(args.step);
  }
  const std::string invalid = InvalidAcquisitionSetup(m);
  if (!invalid.empty()) throw CommandError(invalid.substr(0, invalid.find('\n')));

  sim::MachineSpec machineDesc = sim::DemoMachine();
  if (!args.machine.empty()) {
    RequireInputFile(args.machine, "--machine");
    try {
      machineDesc = sim::ParseMachine(ReadText(args.machine));
    } catch (const std::invalid_argument& e) {
      throw CommandError(args.machine + ": " + e.what());
    }
  }
  std::unique_ptr<sim::MachineFeed> machine;
  try {
    machine = std::make_unique<sim::MachineFeed>(machineDesc, sim::AnalyserSetupOf(m));
  } catch (const std::invalid_argument& e) {
    throw CommandError(e.what());
  }

  const auto& a = m.ProjectSetup.Analyzer;
  const double blockSeconds = GeometryOf(a).blockSeconds;
  auto env = std::make_shared<acqlink::Environment>();
  env->feed = [&](double rate, int scans, std::span<float> block) {
    machine->NextBlock(rate, scans, block);
  };
  if (args.fast) {
    env->time = std::make_shared<acqlink::SteppingTime>(blockSeconds);
  } else {
    env->time = std::make_shared<acqlink::SteadyTime>(1.0);
  }
  NamedDeviceSelector selector(args.device);
  SpawnRunner runner;
  AcquisitionHooks hooks;
  ModelDeviceEvents events;  // the log is stderr
  DevicePath devices(m, env, selector, runner, events, &hooks);
  // A device named here wins over the one the window remembered.
  if (!args.device.empty()) devices.NameDevice(args.device);
  DlFrontEndLibrary corv;
  FrontEndSource frontEnd(corv, events, &hooks);
  if (HardwarePaths::IsFrontEnd(a.Hardware)) {
    // Not reported here: without the simulated library the initialisation
    // tells it.
    (void)Guarded<FrontEndError>([&] {
      reinterpret_cast<void (*)(double)>(corv.Symbol("CorvSim_SetSpeed"))(args.fast ? 0.0 : 1.0);
      reinterpret_cast<void (*)(void (*)(void*, double, std::int32_t, float*), void*)>(
          corv.Symbol("CorvSim_SetFeed"))(&FeedBlock, machine.get());
    });
  }
  HardwarePaths paths(frontEnd, devices);
  // The devices are released however the command ends, as at program exit.
  struct ReleaseAtExit {
    HardwarePaths& paths;
    Project& m;
    ~ReleaseAtExit() { paths.Release(m); }
  } release{paths, m};
  // A new device path re-initialises the hardware as at program start.
  RunState run;
  m.AttachRunState(&run);
  run.Switch(true);
  AcquisitionCycle cycle(m, run, paths, &hooks);
  if (!cycle.Start()) {
    const long status = paths.LastStartStatus();
    if (status == kDeviceSelectionCancelled)
      throw CommandError("no device chosen: the device selection was cancelled (" +
                         std::to_string(status) + "); name one with --device");
    if (!ui.message.empty()) throw CommandError(ui.message);
    throw CommandError("acquisition did not start (status " + std::to_string(status) + ")");
  }

  const long wanted = args.blocks > 0 ? args.blocks : args.untilEnd ? LONG_MAX : a.Averages;
  const auto& types = m.ProjectSetup.Channels.ChannelType;
  long taken = 0;
  while (taken < wanted && run.AcquisitionOn()) {
    run.NewDataShown();
    if (!cycle.Step()) break;
    if (!run.NewDataReady()) {
      if (!args.fast) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    ++taken;
    if (taken_block) taken_block(m, cycle.RawBlock());
    if (args.done && args.done()) break;
    if (args.untilEnd) continue;
    const auto& r = m.RunData.Results[cycle.RunSlot()];
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    for (int c = 1; c <= kChannels; ++c) {
      if (types[c] == kTach || types[c] == kUnused) continue;
      nlohmann::ordered_json channel = {{"channel", c},
                                        {"amp1x", Shortest(r.Amp1x[c])},
                                        {"phase1x", Shortest(r.Phase1x[c])},
                                        {"overall", Shortest(r.Overall[c])}};
      if (cycle.BlockClipped()[c]) channel["clipped"] = true;
      channels.push_back(channel);
    }
    const nlohmann::ordered_json line = {
        {"block", taken}, {"rpm", Shortest(m.Run().AvgRPM())}, {"channels", channels}};
    std::cout << line.dump() << std::endl;
  }
  const bool stoppedEarly = !run.AcquisitionOn();
  const long overruns = devices.OpenSet() ? devices.OpenSet()->Overruns() : 0;
  bool recording = false;
  (void)Guarded<acqlink::Error>([&] {
    const auto& set = devices.OpenSet();
    recording = set && set->OpenedCount() >= 1 && set->OpenedItem(1)->Kind() == acqlink::kRecording;
  });
  run.AcquisitionStopped();
  cycle.Step();  // switch off
  if (overruns > 0)
    std::cerr << "audio overruns: " << overruns << " (each recovered, no block spans one)\n";
  const SignalQuality quality = cycle.Quality();
  if (const std::string clipped = ClippedText(quality); !clipped.empty())
    std::cerr << clipped << '\n';
  const bool full = m.Run().AvgCount() >= a.Averages;
  std::string shortNote;
  if (stoppedEarly && taken < wanted && !(args.untilEnd && taken > 0)) {
    // A recording that ended: its good blocks still make a run when they
    // fill the average.
    if (!(args.save && recording))
      throw CommandError("acquisition stopped after " + std::to_string(taken) + " blocks" +
                         (ui.message.empty() ? std::string() : ": " + ui.message));
    if (!full) throw CommandError(ShortRecordingText(taken, wanted, a.Averages, false));
    shortNote = ShortRecordingText(taken, wanted, a.Averages, true);
  }
  if (!args.save) return;
  if (!full)
    throw CommandError("--save needs a full average: " + std::to_string(a.Averages) + " blocks, " +
                       std::to_string(m.Run().AvgCount()) + " were taken");
  if (!RunRefusal(quality).empty()) throw CommandError(NotSavedText(quality));
  if (!SaveData(m, run).saved)
    throw CommandError(ui.message.empty() ? "cannot save the run" : ui.message);
  if (!shortNote.empty()) std::cerr << "orvella-cli: " << shortNote << '\n';
}

namespace {

// Writes the blocks taken as a float32 WAV, one channel per analyser
// channel, at the analyser's sample rate.
void Record(const AcquireArgs& args) {
  if (std::filesystem::exists(args.out) && std::filesystem::is_directory(args.out))
    throw UsageError("--out names a folder: " + args.out);
  RefuseOutputOverProject(args.out, "--out", ProjectPathFromArgument(args.project));
  std::unique_ptr<acqlink::WavWriter> wav;
  bool opened = false;  // the writer was asked to create the file
  std::vector<float> frames;
  const auto write = [&](const Project& m, std::span<const float> raw) {
    const long n = m.ProjectSetup.Analyzer.BlockSize;
    if (!wav) {
      const double rate = GeometryOf(m.ProjectSetup.Analyzer).sampleRate;
      if (std::abs(rate - std::round(rate)) > 1e-6)
        throw CommandError("a recording needs a whole sample rate: 2.56 x " +
                           std::to_string(static_cast<long>(m.ProjectSetup.Analyzer.AnalysisRate)) +
                           " Hz is not (choose an analysis span of 50 Hz or more)");
      opened = true;
      wav = std::make_unique<acqlink::WavWriter>(args.out, static_cast<int>(std::lround(rate)),
                                                 kChannels);
    }
    frames.resize(static_cast<std::size_t>(n) * kChannels);
    for (long s = 0; s < n; ++s)
      for (int c = 0; c < kChannels; ++c)
        frames[static_cast<std::size_t>(s * kChannels + c)] =
            raw[static_cast<std::size_t>(c * n + s)];
    wav->Write(frames);
  };
  // A recording that did not complete is removed.
  // A writer that failed to open (a full disk refuses even the header) may
  // have left an empty file; only a regular file is removed, never a device
  // named as the output.
  const auto removePartial = [&] {
    if (!opened) return;
    wav.reset();
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(args.out, ec)))
      std::filesystem::remove(args.out, ec);
  };
  try {
    Acquire(args, write);
    if (wav) wav->Close();
  } catch (const acqlink::Error& e) {
    removePartial();
    throw CommandError(e.what());
  } catch (...) {
    removePartial();
    throw;
  }
  std::cout << args.out << '\n';
}

}  // namespace

void RegisterHardwareCommands(CLI::App& app) {
  auto args = std::make_shared<AcquireArgs>();
  auto* acquire = app.add_subcommand(
      "acquire",
      "Acquire a stored project on its hardware with the simulated machine; one JSON line per "
      "block");
  acquire->add_option("PATH", args->project, "project path")->required();
  acquire->add_option("--machine", args->machine, "machine description (JSON); default: demo");
  acquire
      ->add_option("--blocks", args->blocks,
                   "blocks to take, 1 or more (default: the project's Averages)")
      ->check(WholeNumber(1));
  acquire->add_option("--device", args->device,
                      "configured device to choose when the device selection asks");
  acquire->add_flag("--fast", args->fast, "run faster than real time");
  acquire->add_option("--step", args->step, "operation step, 0 or more (default: the stored step)")
      ->check(WholeNumber(0, INT_MAX));
  acquire->add_flag("--save", args->save, "store the run as \"Save Data\" does");
  acquire->callback([args] { Acquire(*args); });

  auto rec = std::make_shared<AcquireArgs>();
  auto* record = app.add_subcommand(
      "record",
      "Acquire a stored project on its hardware and write the blocks to a WAV file (float32 "
      "volts, the analyser's sample rate, one channel per analyser channel)");
  record->add_option("PATH", rec->project, "project path")->required();
  record->add_option("--device", rec->device, "configured device to record from");
  record->add_option("--blocks", rec->blocks, "blocks to record, 1 or more")
      ->required()
      ->check(WholeNumber(1));
  record->add_option("--out", rec->out, "WAV file to write")->required();
  record->add_option("--machine", rec->machine, "machine description (JSON); default: demo");
  record->add_flag("--fast", rec->fast, "run faster than real time");
  record->callback([rec] { Record(*rec); });
}

}  // namespace orvella::cli
