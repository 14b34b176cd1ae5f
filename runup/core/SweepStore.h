// Sweeps kept beside a project: the folder NAME.sweeps next to NAME.orv,
// one JSON file per sweep (its name, when it was made, its channels, every
// tracked point and the critical speeds found), each written whole through
// the project's FileStore (a temporary file renamed over the old one), so a
// crash leaves the old sweep or the new one. The project file itself is
// never touched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runup/core/SweepEstimates.h"

namespace orvella {
class FileStore;
}

namespace orvella::runup {

struct SweepRow {
  double rpm = 0;
  int channel = 0;  // 1..8
  int order = 1;
  double amplitude = 0;  // the channel's display unit
  double phase = 0;      // degrees lag
};

struct SweepChannel {
  int channel = 0;
  std::string name;  // the channel's name in the set-up
  std::string unit;  // its display unit
};

struct ChannelCritical {
  int channel = 0;
  CriticalSpeed critical;
};

struct Sweep {
  std::string name;
  std::string created;  // local time, "YYYY-MM-DD hh:mm:ss"
  std::string source;   // the device or recording it came from
  std::vector<SweepChannel> channels;
  std::vector<int> orders;
  std::vector<SweepRow> rows;  // in the order they were tracked
  std::vector<ChannelCritical> criticals;
};

// Empty when name can be a sweep's name, else why not: 1 to 64 characters,
// no "/" or control characters, not starting with "." or a blank.
std::string InvalidSweepName(const std::string& name);

// One channel's curve of one order, in tracking order.
std::vector<CurvePoint> CurveOf(const Sweep& s, int channel, int order = 1);

// The critical speeds of every channel's 1x curve.
std::vector<ChannelCritical> EstimateCriticals(const Sweep& s, const EstimateSettings& e = {});

// rpm,channel,order,amplitude,phase and one row per point, CR LF lines.
std::string SweepCsv(const Sweep& s);

std::string SweepToJson(const Sweep& s);
// Throws std::invalid_argument with a one-line reason when malformed.
Sweep SweepFromJson(const std::string& text);

// The default of the margin setting: the balance procedure warns when the
// balancing speed is closer than this to a stored critical speed.
constexpr double kDefaultCriticalMarginPercent = 10;

// The warning for a balancing speed within marginPercent of a critical
// speed of any stored sweep (the nearest one is named), or empty.
class SweepStore;
std::string CriticalSpeedWarning(const SweepStore& store, double balancingRpm,
                                 double marginPercent = kDefaultCriticalMarginPercent);

class SweepStore {
 public:
  // projectPath: the project's path without its extension.
  SweepStore(FileStore& files, std::string projectPath);

  std::string Folder() const { return folder_; }
  std::string FileOf(const std::string& name) const;
  // The stored sweeps' names, sorted.
  std::vector<std::string> List() const;
  // nullopt with a reason in error when it cannot be read.
  std::optional<Sweep> Load(const std::string& name, std::string* error = nullptr) const;
  // Writes (or replaces) the sweep under its name; false with a reason.
  bool Save(const Sweep& s, std::string* error = nullptr);
  bool Remove(const std::string& name);

 private:
  FileStore& files_;
  std::string folder_;
};

}  // namespace orvella::runup
