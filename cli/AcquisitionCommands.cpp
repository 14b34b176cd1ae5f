// Raw block files: little-endian float32 volts, block after block, each 8
// channels x BlockSize samples with channel 1's samples first.
#include "cli/AcquisitionCommands.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>

#include "acquisition/core/AcquisitionCycle.h"
#include "acquisition/core/SignalFaults.h"
#include "cli/CliSupport.h"
#include "mainwindow/core/RunRecording.h"
#include "model/ProjectFiles.h"
#include "sim/Rotorsim.h"

namespace orvella::cli {

namespace {

// Raw block files store every value in 4 bytes, and both the reader and the writer copy a float's
// bits through a 32-bit word; that only works if a float is 4 bytes.
static_assert(sizeof(float) == 4);

// Converts between native and little-endian byte order, the order of the raw files. On a
// little-endian host it returns v unchanged; on a big-endian host 0x11223344 becomes 0x44332211.
std::uint32_t SwapIfBigEndian(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big)
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
  return v;
}

// When there is no newline, find returns npos and substr keeps the whole text.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Reads the whole file into memory; a file that cannot be opened becomes a CommandError naming the
// path.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads a raw block file one block at a time, straight into the cycle's raw
// block, so memory does not grow with the file. The length is checked before
// the first block when the file has one (a regular file); a stream is
// checked as it is read.
class RawBlockReader {
 public:
  // blockBytes_ is values × 4. For example, a BlockSize of 1024 with 8 channels is 8192 values, or
  // 32768 bytes, so a 65540-byte file is refused here. When file_size reports an error, these
  // checks are left to Next.
  RawBlockReader(const std::string& path, std::size_t blockValues)
      : path_(path), blockBytes_(blockValues * 4), in_(path, std::ios::binary) {
    if (!in_) throw CommandError("cannot read " + path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return;
    if (size == 0) throw CommandError(path + " holds no block");
    if (size % blockBytes_ != 0) throw NotWholeBlocks();
  }

  // Fills out (one block) with the next block; false at the end of the file.
  bool Next(std::span<float> out) {
    // The bytes land straight in the caller's float buffer, so no second copy of a block is held.
    auto* bytes = reinterpret_cast<char*>(out.data());
    in_.read(bytes, static_cast<std::streamsize>(blockBytes_));
    const auto got = static_cast<std::size_t>(in_.gcount());
    // Reading nothing at end of file is the normal end. It is an error only when no block has been
    // read at all, which catches an empty stream the size check could not see.
    if (got == 0 && in_.eof()) {
      if (blocks_ == 0) throw CommandError(path_ + " holds no block");
      return false;
    }
    // A short read at end of file is a partial last block; a short read without end of file is a
    // read failure.
    if (got != blockBytes_) {
      if (in_.eof()) throw NotWholeBlocks();
      throw CommandError("cannot read " + path_);
    }
    // On a big-endian host each value is swapped in place, word by word through memcpy, to turn
    // the file's little-endian bytes into native floats.
    if constexpr (std::endian::native == std::endian::big) {
      for (float& v : out) {
        std::uint32_t word;
        std::memcpy(&word, &v, 4);
        word = SwapIfBigEndian(word);
        std::memcpy(&v, &word, 4);
      }
    }
    ++blocks_;
    return true;
  }
  // Process compares this count before and after each Step to tell whether the cycle used a block.
  std::size_t blocks() const { return blocks_; }

 private:
  CommandError NotWholeBlocks() const {
    return CommandError(path_ + " is not a whole number of blocks of " +
                        std::to_string(blockBytes_) + " bytes");
  }

  std::string path_;
  std::size_t blockBytes_;
  std::ifstream in_;
  std::size_t blocks_ = 0;
};

// A float as the shortest decimal that reads back as the same float.
double Shortest(float v) {
  // A non-finite value becomes 0 so the JSON line always holds a number.
  if (!std::isfinite(v)) return 0;
  char text[32];
  // to_chars gives the shortest text that reads back as the same float, and parsing it as a double
  // keeps that text. So 0.1f becomes 0.1 in the JSON rather than 0.100000001490116.
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  double d = 0;
  std::from_chars(text, end, d);
  return d;
}

void Simulate(const std::string& machinePath, const std::string& project, long blocks,
              const std::string& out) {
  RecordingOperator ui;
  ReadOnlyFileStore files;
  SystemClock clock;
  Project m(ui, files, clock, DefaultProgramFolder());
  LoadProjectArgument(m, project);
  RequireInputFile(machinePath, "MACHINE");
  // Checked before the output is opened with trunc below, since opening the wrong file would empty
  // it.
  RefuseOutputOverProject(out, "--out", m.ProjectPath, {{"MACHINE", machinePath}});
  // An invalid set-up stops before any file is created; only the first line of its message is
  // shown.
  const std::string invalid = InvalidAcquisitionSetup(m);
  if (!invalid.empty()) throw CommandError(FirstLine(invalid));

  std::unique_ptr<sim::Rotorsim> machine;
  // A machine description that fails to parse is reported with the machine file's path in front.
  try {
    machine = std::make_unique<sim::Rotorsim>(sim::ParseMachine(ReadText(machinePath)),
                                              sim::AnalyserSetupOf(m));
  } catch (const std::invalid_argument& e) {
    throw CommandError(machinePath + ": " + e.what());
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  if (!file) throw CommandError("cannot write " + out + ": " + std::strerror(errno));
  // Stops at the first failed write (a full disk) rather than computing
  // every block first; a partial regular file is removed.
  const auto fail = [&] {
    const std::string reason = std::strerror(errno);
    file.close();
    std::error_code ec;
    if (std::filesystem::is_regular_file(out, ec)) std::filesystem::remove(out, ec);
    throw CommandError("cannot write " + out + ": " + reason);
  };
  // One block's values and one block's little-endian words are reused for every block, so memory
  // does not grow with --blocks.
  std::vector<float> block(machine->BlockValues());
  std::vector<std::uint32_t> words(block.size());
  for (long b = 0; b < blocks; ++b) {
    machine->NextBlock(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
      std::uint32_t word;
      std::memcpy(&word, &block[i], 4);
      words[i] = SwapIfBigEndian(word);
    }
    if (!file.write(reinterpret_cast<const char*>(words.data()),
                    static_cast<std::streamsize>(words.size() * 4)))
      fail();
  }
  // Buffered data may fail only when it is flushed or the file is closed, so both are checked; a
  // failure there also removes the partial file.
  if (!file.flush()) fail();
  file.close();
  if (!file) fail();
  // The output path is printed only after every block has been written and the file closed without
  // error.
  std::cout << out << '\n';
}

// Runs the project's acquisition cycle over a raw file and prints one JSON line per block read;
// with save it then stores the run when it meets the checks.
void Process(const std::string& project, const std::string& rawPath, int step, bool save) {
  RecordingOperator ui;
  std::unique_ptr<FileStore> files;
  // Only --save uses a store that writes to disk; otherwise the project on disk is left as it was.
  if (save) {
    files = std::make_unique<DiskFileStore>();
  } else {
    files = std::make_unique<ReadOnlyFileStore>();  // changes nothing on disk
  }
  SystemClock clock;
  Project m(ui, *files, clock, DefaultProgramFolder());
  LoadProjectArgument(m, project, save);
  RequireInputFile(rawPath, "--raw");
  auto& rd = m.RunData;
  // A negative step means --step was not given and the stored step is kept. Steps run from 0 to
  // 2·PlaneCount+3, so a two-plane project allows 0 to 7.
  if (step >= 0) {
    const int last = 2 * rd.PlaneCount + 3;
    if (step > last)
      throw CommandError("--step must be 0 to " + std::to_string(last) + " for this project");
    rd.CurrentStep = static_cast<Integer>(step);
  }
  const std::string invalid = InvalidAcquisitionSetup(m);
  if (!invalid.empty()) throw CommandError(FirstLine(invalid));

  // Each raw block holds BlockSize samples for each of the kChannels channels.
  const long n = m.ProjectSetup.Analyzer.BlockSize;
  RawBlockReader reader(rawPath, static_cast<std::size_t>(n) * kChannels);
  // The cycle pulls its blocks through this callback; the reader returning false is what ends the
  // input.
  CallbackBlockSource source([&](std::span<float> out) { return reader.Next(out); });
  RunState run;
  // The run state is attached and switched on before the cycle is built and started.
  m.AttachRunState(&run);
  run.Switch(true);
  AcquisitionCycle cycle(m, run, source);
  if (!cycle.Start())
    throw CommandError(ui.messages.empty() ? "acquisition did not start"
                                           : FirstLine(ui.messages.back()));
  const auto& types = m.ProjectSetup.Channels.ChannelType;
  // Each Step may consume one block; when the reader's count does not move, no block was read and
  // the file is exhausted.
  for (;;) {
    const std::size_t before = reader.blocks();
    const long droppedBefore = cycle.DroppedBlocks();
    cycle.Step();
    if (reader.blocks() == before) break;
    const std::size_t next = reader.blocks();
    // A block left out measured nothing: the run's numbers are still those
    // of earlier blocks (or of the stored run) and must not be shown as its.
    if (cycle.DroppedBlocks() != droppedBefore) {
      const nlohmann::ordered_json line = {{"block", next},
                                           {"skipped", "samples that are not numbers"}};
      std::cout << line.dump() << '\n';
      continue;
    }
    // Results are read from the slot the cycle fills for the current step.
    const int slot = cycle.RunSlot();
    const auto& r = rd.Results[slot];
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    for (int c = 1; c <= kChannels; ++c) {
      // Tach and unused channels carry no vibration reading and are left out of the line.
      if (types[c] == kTach || types[c] == kUnused) continue;
      nlohmann::ordered_json channel = {{"channel", c},
                                        {"amp1x", Shortest(r.Amp1x[c])},
                                        {"phase1x", Shortest(r.Phase1x[c])},
                                        {"overall", Shortest(r.Overall[c])}};
      // "clipped" appears only on channels whose block clipped; otherwise the key is absent.
      if (cycle.BlockClipped()[c]) channel["clipped"] = true;
      channels.push_back(channel);
    }
    const nlohmann::ordered_json line = {
        {"block", next}, {"rpm", Shortest(m.Run().AvgRPM())}, {"channels", channels}};
    std::cout << line.dump() << '\n';
  }
  // The stop is signalled first, so the extra Step below finds the run switched off.
  run.AcquisitionStopped();
  cycle.Step();  // ends the acquisition as switching off does
  // Quality covers the whole run, so it is read only after the acquisition has ended.
  const SignalQuality quality = cycle.Quality();
  if (const std::string clipped = ClippedText(quality); !clipped.empty())
    std::cerr << clipped << '\n';
  // This fails only when no block was averaged and some blocks were dropped for non-numbers; a
  // file that was read but averaged nothing for other reasons passes.
  if (m.Run().AvgCount() == 0 && cycle.DroppedBlocks() > 0)
    throw CommandError("no block could be measured: all " + std::to_string(cycle.DroppedBlocks()) +
                       " hold samples that are not numbers");

  if (!save) return;
  const Long averages = m.ProjectSetup.Analyzer.Averages;
  // Saving needs a complete average; for example, with Averages at 8 and 6 blocks measured, it is
  // refused.
  if (m.Run().AvgCount() < averages) {
    const long dropped = cycle.DroppedBlocks();
    throw CommandError(
        "--save needs a full average: " + std::to_string(averages) + " blocks, the file holds " +
        std::to_string(m.Run().AvgCount()) +
        (dropped > 0 ? " (and " + std::to_string(dropped) + " with samples that are not numbers)"
                     : std::string()));
  }
  // A run whose signal quality is refused is not stored, even with a full average.
  if (!RunRefusal(quality).empty()) throw CommandError(NotSavedText(quality));
  if (!SaveData(m, run).saved)
    throw CommandError(ui.messages.empty() ? "cannot save the run" : FirstLine(ui.messages.back()));
}

}  // namespace

// Each command's arguments live in a shared_ptr that its callback captures, so the bound option
// variables outlive this function.
void RegisterAcquisitionCommands(CLI::App& app) {
  struct SimulateArgs {
    std::string machine, project, out;
    long blocks = 0;
  };
  auto sim = std::make_shared<SimulateArgs>();
  auto* simulate = app.add_subcommand(
      "simulate", "Write blocks of raw volts from a simulated machine for a project's set-up");
  simulate->add_option("MACHINE", sim->machine, "machine description (JSON)")->required();
  simulate->add_option("--project", sim->project, "project path")->required();
  // WholeNumber(1) refuses 0 and negatives before Simulate runs.
  simulate->add_option("--blocks", sim->blocks, "number of blocks, 1 or more")
      ->required()
      ->check(WholeNumber(1));
  simulate->add_option("--out", sim->out, "raw block file to write")->required();
  simulate->callback([sim] { Simulate(sim->machine, sim->project, sim->blocks, sim->out); });

  struct ProcessArgs {
    std::string project, raw;
    // -1 is the marker for "not given", which makes Process keep the project's stored step.
    int step = -1;
    bool save = false;
  };
  auto args = std::make_shared<ProcessArgs>();
  auto* process = app.add_subcommand(
      "process", "Run the acquisition cycle of a project over raw blocks; one JSON line per block");
  process->add_option("PATH", args->project, "project path")->required();
  process->add_option("--raw", args->raw, "raw block file")->required();
  process->add_option("--step", args->step, "operation step, 0 or more (default: the stored step)")
      ->check(WholeNumber(0, INT_MAX));
  process->add_flag("--save", args->save, "store the run as \"Save Data\" does");
  process->callback([args] { Process(args->project, args->raw, args->step, args->save); });
}

}  // namespace orvella::cli
