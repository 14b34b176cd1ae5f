// One whole acquisition of a stored project on its hardware: the hardware
// path of the project's Hardware with the simulated machine on the
// analyser's inputs. Status texts go to stderr as they change, one JSON line
// per block taken to stdout; nothing is saved.
#include "HardwareCommands.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "AcquisitionCycle.h"
#include "CliSupport.h"
#include "DevicePath.h"
#include "HardwarePaths.h"
#include "MachineFeed.h"
#include "ProjectFiles.h"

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
    message = text.substr(0, text.find('\n'));
  }
  std::string message;  // first line of the last message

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

struct AcquireArgs {
  std::string project, machine, device;
  long blocks = 0;
  bool fast = false;
};

void Acquire(const AcquireArgs& args) {
  StatusPrintingOperator ui;
  ReadOnlyFileStore files;  // the run is not saved
  SystemClock clock;
  Model m(ui, files, clock, DefaultProgramFolder());
  m.ProjectPath = ProjectPathFromArgument(args.project);
  const std::string file = ProjectFileName(m);
  int error = 0;
  if (!files.ReadAll(file, &error))
    throw CommandError("cannot read " + file + ": " + std::strerror(error));
  LoadProject(m);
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
  const double blockSeconds = a.BlockSize / (2.56 * a.AnalysisRate);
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
  DevicePath devices(m, env, selector, runner, &hooks);
  DlFrontEndLibrary corv;
  FrontEndSource frontEnd(corv, &hooks);
  if (HardwarePaths::IsFrontEnd(a.Hardware)) {
    try {
      reinterpret_cast<void (*)(double)>(corv.Symbol("CorvSim_SetSpeed"))(args.fast ? 0.0 : 1.0);
      reinterpret_cast<void (*)(void (*)(void*, double, std::int32_t, float*), void*)>(
          corv.Symbol("CorvSim_SetFeed"))(&FeedBlock, machine.get());
    } catch (const FrontEndError&) {
      // No simulated library: the initialisation reports it.
    }
  }
  HardwarePaths paths(frontEnd, devices);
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

  const long wanted = args.blocks > 0 ? args.blocks : a.Averages;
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
    const auto& r = m.RunData.Results[cycle.RunSlot()];
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    for (int c = 1; c <= kChannels; ++c) {
      if (types[c] == kTach || types[c] == kUnused) continue;
      channels.push_back({{"channel", c},
                          {"amp1x", Shortest(r.Amp1x[c])},
                          {"phase1x", Shortest(r.Phase1x[c])},
                          {"overall", Shortest(r.Overall[c])}});
    }
    const nlohmann::ordered_json line = {
        {"block", taken}, {"rpm", Shortest(m.Run().AvgRPM())}, {"channels", channels}};
    std::cout << line.dump() << std::endl;
  }
  const bool stoppedEarly = !run.AcquisitionOn();
  run.AcquisitionStopped();
  cycle.Step();  // switch off
  if (stoppedEarly && taken < wanted)
    throw CommandError("acquisition stopped after " + std::to_string(taken) + " blocks");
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
  acquire->callback([args] { Acquire(*args); });
}

}  // namespace orvella::cli
