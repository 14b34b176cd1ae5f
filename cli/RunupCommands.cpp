// Run-up and coast-down sweeps from the command line: a sweep is tracked
// from a configured device (a recording of a coast-down, a sound card, the
// simulated analyser) through the project's acquisition cycle, kept in the
// project's sweep folder, written as CSV, and its critical speeds printed
// as one JSON line each. Stored sweeps are listed, exported and deleted.
#include "cli/RunupCommands.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/CliSupport.h"
#include "cli/HardwareCommands.h"
#include "model/BlockGeometry.h"
#include "model/Project.h"
#include "model/Units.h"
#include "runup/core/OrderTracker.h"
#include "runup/core/SweepSetup.h"
#include "runup/core/SweepStore.h"
#include "runup/core/TachCrossings.h"

namespace orvella::cli {

namespace {

struct RunupArgs {
  std::string project, device, name, csv, exportName, deleteName;
  // NaN stands for "not given". CLI::PositiveNumber makes any given value greater than 0, so Track
  // can test for NaN to tell a bounded sweep from an open one.
  double from = std::numeric_limits<double>::quiet_NaN();
  double to = std::numeric_limits<double>::quiet_NaN();
  bool fast = false;
  bool list = false;
};

// The local time, formatted by strftime into a 64-byte buffer. The sweep's default name takes the
// form with dots between hours, minutes and seconds, and the created stamp takes the form with
// colons.
std::string LocalStamp(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// v with the given decimals, as the nearest double to that decimal.
double Round(double v, int decimals) {
  // Rounds half away from zero. For example, Round(1234.56, 1) gives scale 10, 12345.6 rounds to
  // 12346, and the result is 1234.6.
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

// v to six significant digits.
double Significant(double v) {
  char text[32];
  // %.6g keeps six significant digits at any magnitude. For example, 0.001234567 prints as
  // "0.00123457", and strtod reads it back as the nearest double.
  std::snprintf(text, sizeof text, "%.6g", v);
  return std::strtod(text, nullptr);
}

void WriteCsv(const std::string& path, const runup::Sweep& s) {
  // Binary mode writes the CSV bytes unchanged, and trunc replaces any existing file. A failure to
  // open, write or flush throws with errno's text.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string text = runup::SweepCsv(s);
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
    throw CommandError("cannot write " + path + ": " + std::strerror(errno));
}

// Prints one compact JSON object per line for each critical speed. ordered_json keeps the keys in
// the order listed here.
void PrintCriticals(const runup::Sweep& s) {
  for (const auto& cc : s.criticals) {
    const auto& c = cc.critical;
    const nlohmann::ordered_json line = {{"channel", cc.channel},
                                         {"rpm", Round(c.rpm, 1)},
                                         {"damping", Round(c.dampingHalfPower, 4)},
                                         {"amplification", Round(c.amplification, 2)},
                                         {"amplitude", Significant(c.amplitude)},
                                         {"phase", Round(c.phase, 1)}};
    std::cout << line.dump() << '\n';
  }
}

// A stored sweep that fails to load is listed with its error in parentheses instead of ending the
// listing.
void List(runup::SweepStore& store) {
  for (const auto& name : store.List()) {
    std::string error;
    const auto s = store.Load(name, &error);
    if (!s) {
      std::cout << name << "\t(" << error << ")\n";
      continue;
    }
    // Fields are tab-separated: name, creation time, source device and row count. Each critical
    // speed follows on the same line.
    std::cout << name << '\t' << s->created << '\t' << s->source << '\t' << s->rows.size()
              << " points";
    for (const auto& cc : s->criticals) {
      // snprintf cuts a critical's text at 160 bytes instead of overrunning the buffer.
      char text[160];
      std::snprintf(
          text, sizeof text,
          "\tch %d: %.0f rpm, damping %.4f (half-power) %.4f (circle), amplification %.2f",
          cc.channel, cc.critical.rpm, cc.critical.dampingHalfPower, cc.critical.dampingCircle,
          cc.critical.amplification);
      std::cout << text;
    }
    std::cout << '\n';
  }
}

// Needs --device and --csv and a sweep name not yet stored. All three are checked before any
// acquisition starts.
void Track(const RunupArgs& args, runup::SweepStore& store) {
  if (args.device.empty()) throw UsageError("--device names the device to track a sweep from");
  if (args.csv.empty()) throw UsageError("--csv names the file the sweep is written to");
  // The default name counts to the second, so a second run within the same second is refused by
  // the check below.
  std::string name = args.name.empty() ? "sweep " + LocalStamp("%Y-%m-%d %H.%M.%S") : args.name;
  if (const auto bad = runup::InvalidSweepName(name); !bad.empty()) throw UsageError(bad);
  for (const auto& stored : store.List())
    if (stored == name)
      throw CommandError("a sweep named \"" + name +
                         "\" is stored already: choose another --name or --delete it first");

  runup::TrackerSettings settings;
  // A lone --from is the lowest speed kept, a lone --to the highest.
  settings.fromRpm = std::isnan(args.from) ? 0 : args.from;
  settings.toRpm = std::isnan(args.to) ? std::numeric_limits<double>::infinity() : args.to;
  const bool bounded = !std::isnan(args.from) || !std::isnan(args.to);
  // Ordering the bounds makes a coast-down given as --from 3000 --to 500 use the same band, 500 to
  // 3000 rpm, as a run-up.
  const double lo = std::min(settings.fromRpm, settings.toRpm);
  const double hi = std::max(settings.fromRpm, settings.toRpm);

  runup::Sweep sweep;
  sweep.name = name;
  sweep.created = LocalStamp("%Y-%m-%d %H:%M:%S");
  sweep.source = args.device;
  sweep.orders = settings.orders;
  std::unique_ptr<runup::TachCrossingFinder> finder;
  std::unique_ptr<runup::OrderTracker> tracker;
  std::vector<runup::ChannelDisplay> channels;
  std::vector<double> marks;
  // The index, counted from the first block, of the first sample of the block being handled.
  std::int64_t next = 0;
  // speed stays 0 until two tach marks have been seen. lastMark -1 means that no mark has been
  // seen yet.
  double rate = 0, speed = 0, lastMark = -1;
  // entered is set once the speed falls inside the band, and left once it then falls outside. left
  // ends the acquisition through acq.done.
  bool entered = false, left = false;
  int tachChannel = 1;

  AcquireArgs acq;
  acq.project = args.project;
  acq.device = args.device;
  acq.fast = args.fast;
  // Reads until the device ends, so the end of a recording completes the sweep.
  acq.untilEnd = true;
  // Asked after each block, so the block in which the speed leaves the band is still tracked
  // before acquisition stops.
  acq.done = [&] { return left; };
  const auto taken = [&](const Project& m, std::span<const float> raw) {
    const long n = m.ProjectSetup.Analyzer.BlockSize;
    // The first block sets everything up, because the loaded model is first seen inside this
    // callback.
    if (!tracker) {
      channels = runup::TrackedChannelsOf(m);
      if (channels.empty()) throw CommandError("the project has no response channel to track");
      for (const auto& c : channels)
        sweep.channels.push_back({c.channel,
                                  m.ProjectSetup.Channels.ChannelName[c.channel].trimmed(),
                                  UnitLabel(m, c.channel)});
      finder = std::make_unique<runup::TachCrossingFinder>(runup::CrossingSettingsOf(m));
      tracker = std::make_unique<runup::OrderTracker>(channels.size(), settings);
      rate = GeometryOf(m.ProjectSetup.Analyzer).sampleRate;
      // An out-of-range tach channel falls back to channel 1.
      tachChannel = m.TachChannel >= 1 && m.TachChannel <= kChannels ? m.TachChannel : 1;
    }
    // The raw block holds each channel in turn. Channel c's n samples start at (c-1)*n; with n =
    // 1024, channel 3 starts at 2048.
    const auto channel = [&](int c) {
      return raw.subspan(static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(n),
                         static_cast<std::size_t>(n));
    };
    marks.clear();
    // finder receives next, and the marks are compared against lastMark across blocks, so they are
    // sample positions on one scale.
    finder->Find(channel(tachChannel), next, marks);
    for (double mark : marks) {
      // Speed from the spacing of consecutive marks. At 2560 Hz, marks 1280 samples apart give
      // 60*2560/1280 = 120 rpm. A mark not after the last one leaves the speed unchanged.
      if (lastMark >= 0 && mark > lastMark) speed = 60 * rate / (mark - lastMark);
      lastMark = mark;
    }
    // Only a bounded sweep can stop early, and only once a speed is known. The band includes both
    // of its ends.
    if (bounded && speed > 0) {
      if (speed >= lo && speed <= hi)
        entered = true;
      else if (entered)
        left = true;
    }
    runup::SampleBlock block;
    block.sampleRate = rate;
    block.firstSample = next;
    for (const auto& c : channels) block.channels.push_back(channel(c.channel));
    block.crossings = marks;
    tracker->OnBlock(block);
    // Each tracked point becomes one row per channel and order. Two channels and orders 1 and 2
    // give four rows per point.
    for (const auto& p : tracker->TakePoints())
      for (std::size_t c = 0; c < channels.size(); ++c)
        for (std::size_t o = 0; o < settings.orders.size(); ++o) {
          const int order = settings.orders[o];
          const auto d = runup::ToDisplay(p.values[c][o], channels[c], order, p.rpm);
          sweep.rows.push_back({p.rpm, channels[c].channel, order, d.amplitude, d.phase});
        }
    // Advanced after this block is handed on, so block.firstSample is this block's own start.
    next += n;
  };
  Acquire(acq, taken);
  if (sweep.rows.empty())
    throw CommandError("no sweep was tracked: the tach gave no steady revolutions" +
                       std::string(bounded ? " within --from and --to" : ""));
  // The criticals are estimated before the save, so the stored sweep carries them for --list and
  // --export.
  sweep.criticals = runup::EstimateCriticals(sweep);
  std::string error;
  // The sweep is stored before the CSV is written, so a CSV failure still leaves the sweep kept.
  if (!store.Save(sweep, &error)) throw CommandError(error);
  WriteCsv(args.csv, sweep);
  PrintCriticals(sweep);
}

// At most one of --device, --list, --export and --delete may be given. With none of them, Track
// refuses the missing --device.
void Runup(const RunupArgs& args) {
  DiskFileStore files;
  runup::SweepStore store(files, ProjectPathFromArgument(args.project));
  const int modes = (args.list ? 1 : 0) + (args.exportName.empty() ? 0 : 1) +
                    (args.deleteName.empty() ? 0 : 1) + (args.device.empty() ? 0 : 1);
  if (modes > 1) throw UsageError("--device, --list, --export and --delete go one at a time");
  if (args.list) return List(store);
  if (!args.deleteName.empty()) {
    // Remove returning false is taken to mean no sweep has that name.
    if (!store.Remove(args.deleteName))
      throw CommandError("no sweep named \"" + args.deleteName + "\" to delete");
    return;
  }
  if (!args.exportName.empty()) {
    if (args.csv.empty()) throw UsageError("--csv names the file the sweep is written to");
    std::string error;
    const auto s = store.Load(args.exportName, &error);
    if (!s) throw CommandError(error);
    WriteCsv(args.csv, *s);
    PrintCriticals(*s);
    return;
  }
  Track(args, store);
}

}  // namespace

void RegisterRunupCommands(CLI::App& app) {
  // The shared_ptr keeps the option targets alive after this function returns. CLI11 writes into
  // them at parse time, and the callback reads them.
  auto args = std::make_shared<RunupArgs>();
  auto* runup = app.add_subcommand(
      "runup",
      "Track a run-up or coast-down (1x and 2x against speed) from a configured device, keep it "
      "beside the project and print its critical speeds; or list, export and delete kept sweeps");
  runup->add_option("PATH", args->project, "project path")->required();
  runup->add_option("--device", args->device, "configured device to track the sweep from");
  runup->add_flag("--fast", args->fast, "run faster than real time");
  runup->add_option("--from", args->from, "speed the sweep starts at, rpm (alone: the lowest kept)")
      ->check(CLI::PositiveNumber);
  runup->add_option("--to", args->to, "speed the sweep ends at, rpm (alone: the highest kept)")
      ->check(CLI::PositiveNumber);
  runup->add_option("--name", args->name, "the sweep's name (default: sweep and the time)");
  runup->add_option("--csv", args->csv, "CSV file: rpm,channel,order,amplitude,phase");
  runup->add_flag("--list", args->list, "list the kept sweeps");
  runup->add_option("--export", args->exportName, "write a kept sweep to --csv");
  runup->add_option("--delete", args->deleteName, "delete a kept sweep");
  runup->callback([args] { Runup(*args); });
}

}  // namespace orvella::cli
