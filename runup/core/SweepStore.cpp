/*
 * Keeps run-up sweeps as one JSON file each in a folder beside the project, converts sweeps to and
 * from JSON and CSV, and finds critical speeds on each channel's 1x curve. SweepToJson and
 * SweepFromJson are the two ends of the file format. SweepStore::Save and Load wrap them with the
 * name check and FileStore input and output, and report failures as text instead of exceptions.
 * CriticalSpeedWarning reads every stored sweep through List and Load and compares the balancing
 * speed with the critical speeds saved in those files, without recomputing them.
 */
#include "runup/core/SweepStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "model/Services.h"

namespace orvella::runup {

namespace {

using nlohmann::json;
constexpr const char* kExtension = ".sweep.json";

// Format errors leave as std::invalid_argument, which Load catches and turns into a message.
[[noreturn]] void Fail(const std::string& what) {
  throw std::invalid_argument(what);
}

// Text longer than the buffer is cut off by snprintf.
std::string Format(const char* pattern, double v) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, v);
  return text;
}

// For the required fields of a stored critical: a missing key or a non-number throws with the
// key's name.
double Num(const json& j, const char* key) {
  if (!j.contains(key) || !j.at(key).is_number())
    Fail(std::string("\"") + key + "\" must be a number");
  return j.at(key).get<double>();
}

}  // namespace

// The rules are checked in order, so the first broken one is reported. The length counts bytes, so
// a multi-byte UTF-8 character counts more than once.
std::string InvalidSweepName(const std::string& name) {
  if (name.empty()) return "a sweep needs a name";
  if (name.size() > 64) return "a sweep's name has at most 64 characters";
  if (name.front() == '.' || name.front() == ' ')
    return "a sweep's name must not start with \".\" or a blank";
  // Read as unsigned char so bytes above 0x7f, as in UTF-8 names, are not taken as negative and
  // rejected as control characters.
  for (unsigned char ch : name)
    if (ch == '/' || ch < 0x20 || ch == 0x7f)
      return "a sweep's name must not hold \"/\" or control characters";
  return {};
}

// Rows are filtered, not sorted; FindCriticalSpeeds accepts points in any order.
std::vector<CurvePoint> CurveOf(const Sweep& s, int channel, int order) {
  std::vector<CurvePoint> out;
  for (const auto& r : s.rows)
    if (r.channel == channel && r.order == order) out.push_back({r.rpm, r.amplitude, r.phase});
  return out;
}

// Only order 1 is examined, and only for channels listed in s.channels; rows of unlisted channels
// are ignored. Each critical found is tagged with its channel.
std::vector<ChannelCritical> EstimateCriticals(const Sweep& s, const EstimateSettings& e) {
  std::vector<ChannelCritical> out;
  for (const auto& ch : s.channels)
    for (const auto& c : FindCriticalSpeeds(CurveOf(s, ch.channel, 1), e))
      out.push_back({ch.channel, c});
  return out;
}

// rpm and phase get two decimals and amplitude six significant digits; e.g. rpm 1799.996 is
// written as "1800.00".
std::string SweepCsv(const Sweep& s) {
  std::string out = "rpm,channel,order,amplitude,phase\r\n";
  for (const auto& r : s.rows)
    out += Format("%.2f", r.rpm) + "," + std::to_string(r.channel) + "," + std::to_string(r.order) +
           "," + Format("%.6g", r.amplitude) + "," + Format("%.2f", r.phase) + "\r\n";
  return out;
}

// SweepFromJson checks the "format" tag but never reads "version".
std::string SweepToJson(const Sweep& s) {
  json j;
  j["format"] = "orvella sweep";
  j["version"] = 1;
  j["name"] = s.name;
  j["created"] = s.created;
  j["source"] = s.source;
  j["orders"] = s.orders;
  j["channels"] = json::array();
  for (const auto& c : s.channels)
    j["channels"].push_back({{"channel", c.channel}, {"name", c.name}, {"unit", c.unit}});
  // Rows as arrays: a long sweep stays a small file.
  j["points"] = json::array();
  for (const auto& r : s.rows)
    j["points"].push_back({r.rpm, r.channel, r.order, r.amplitude, r.phase});
  j["criticals"] = json::array();
  for (const auto& cc : s.criticals) {
    const auto& c = cc.critical;
    j["criticals"].push_back({{"channel", cc.channel},
                              {"rpm", c.rpm},
                              {"amplitude", c.amplitude},
                              {"phase", c.phase},
                              {"lower_rpm", c.lowerRpm},
                              {"upper_rpm", c.upperRpm},
                              {"phase_change", c.phaseChange},
                              {"damping_half_power", c.dampingHalfPower},
                              {"damping_circle", c.dampingCircle},
                              {"amplification", c.amplification}});
  }
  // Indents one space per level.
  return j.dump(1) + "\n";
}

// Bad JSON, a wrong format tag and structural errors all leave as std::invalid_argument. created,
// source, orders (default {1}) and criticals may be absent. Fail inside the second try throws
// invalid_argument, not json::exception, so its message passes through without the "malformed
// sweep" prefix.
Sweep SweepFromJson(const std::string& text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    Fail(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object() || j.value("format", std::string()) != "orvella sweep")
    Fail("not a sweep file");
  try {
    Sweep s;
    s.name = j.at("name").get<std::string>();
    s.created = j.value("created", std::string());
    s.source = j.value("source", std::string());
    s.orders = j.value("orders", std::vector<int>{1});
    for (const auto& c : j.at("channels"))
      s.channels.push_back({c.at("channel").get<int>(), c.value("name", std::string()),
                            c.value("unit", std::string())});
    for (const auto& p : j.at("points")) {
      // Points must be five-element arrays in the order SweepToJson writes them.
      if (!p.is_array() || p.size() != 5)
        Fail("a point must be [rpm, channel, order, amplitude, phase]");
      s.rows.push_back({p[0].get<double>(), p[1].get<int>(), p[2].get<int>(), p[3].get<double>(),
                        p[4].get<double>()});
    }
    for (const auto& c : j.value("criticals", json::array())) {
      ChannelCritical cc;
      // The channel is read with at/get, so its errors become "malformed sweep", while the numeric
      // fields go through Num.
      cc.channel = c.at("channel").get<int>();
      cc.critical.rpm = Num(c, "rpm");
      cc.critical.amplitude = Num(c, "amplitude");
      cc.critical.phase = Num(c, "phase");
      cc.critical.lowerRpm = Num(c, "lower_rpm");
      cc.critical.upperRpm = Num(c, "upper_rpm");
      cc.critical.phaseChange = Num(c, "phase_change");
      cc.critical.dampingHalfPower = Num(c, "damping_half_power");
      cc.critical.dampingCircle = Num(c, "damping_circle");
      cc.critical.amplification = Num(c, "amplification");
      s.criticals.push_back(cc);
    }
    return s;
  } catch (const json::exception& e) {
    Fail(std::string("malformed sweep: ") + e.what());
  }
}

// The folder is the path with ".sweeps" appended; e.g. "pump" gives "pump.sweeps".
SweepStore::SweepStore(FileStore& files, std::string projectPath)
    : files_(files), folder_(std::move(projectPath) + ".sweeps") {}

// Does no name check itself; Load, Save and Remove call InvalidSweepName first.
std::string SweepStore::FileOf(const std::string& name) const {
  return folder_ + "/" + name + kExtension;
}

std::vector<std::string> SweepStore::List() const {
  std::vector<std::string> names;
  const std::string ext = kExtension;
  for (const auto& file : files_.List(folder_)) {
    // Skips files without the extension and a file named just ".sweep.json", which would give an
    // empty name.
    if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    names.push_back(file.substr(0, file.size() - ext.size()));
  }
  // Byte-wise order, so upper-case names come before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<Sweep> SweepStore::Load(const std::string& name, std::string* error) const {
  // Returns nullopt, so it can be returned directly from this function.
  const auto say = [&](const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (const auto bad = InvalidSweepName(name); !bad.empty()) return say(bad);
  int code = 0;
  const auto bytes = files_.ReadAll(FileOf(name), &code);
  if (!bytes) {
    // A missing file gets a message naming the sweep; any other error names the file and its error
    // text.
    if (code == ENOENT) return say("no sweep named \"" + name + "\"");
    return say("cannot read " + FileOf(name) + ": " + FileErrorText(code));
  }
  try {
    return SweepFromJson(std::string(bytes->begin(), bytes->end()));
  } catch (const std::invalid_argument& e) {
    return say(FileOf(name) + ": " + e.what());
  }
}

// The folder is created first, stale temporaries of this file are cleared, and then the whole text
// is written. The criticals are saved as they are in s, not recomputed.
bool SweepStore::Save(const Sweep& s, std::string* error) {
  const auto say = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (const auto bad = InvalidSweepName(s.name); !bad.empty()) return say(bad);
  if (!files_.CreateFolder(folder_))
    return say("cannot make " + folder_ + ": " + FileErrorText(files_.WriteError()));
  const std::string text = SweepToJson(s);
  const std::string file = FileOf(s.name);
  files_.RemoveStaleTemporaries(file);
  if (!files_.WriteAll(file, std::vector<std::uint8_t>(text.begin(), text.end())))
    return say("cannot write " + file + ": " + FileErrorText(files_.WriteError()));
  return true;
}

bool SweepStore::Remove(const std::string& name) {
  // An invalid name or an absent file returns false without calling Remove.
  if (!InvalidSweepName(name).empty() || !files_.Exists(FileOf(name))) return false;
  return files_.Remove(FileOf(name));
}

std::string CriticalSpeedWarning(const SweepStore& store, double balancingRpm,
                                 double marginPercent) {
  // Written as !(x > 0) so that NaN, zero and negative speeds all give no warning.
  if (!(balancingRpm > 0)) return {};
  double best = -1;
  std::string text;
  for (const auto& name : store.List()) {
    const auto s = store.Load(name);
    // Sweeps that cannot be loaded are skipped silently.
    if (!s) continue;
    for (const auto& cc : s->criticals) {
      const double margin = SeparationMarginPercent(balancingRpm, cc.critical.rpm);
      // Keeps the smallest margin below marginPercent across all sweeps and channels; on a tie the
      // first found, in List's sorted order, stays. E.g. with the setting 10, margins 8 and 5 name
      // the critical at 5 %.
      if (margin >= marginPercent || (best >= 0 && margin >= best)) continue;
      best = margin;
      text = "The balancing speed of " + Format("%.0f", balancingRpm) + " RPM is within " +
             Format("%.1f", margin) + " % of the critical speed " +
             Format("%.0f", cc.critical.rpm) + " RPM found on channel " +
             std::to_string(cc.channel) + " in sweep \"" + s->name + "\" (the margin set is " +
             Format("%g", marginPercent) +
             " %). Near a critical speed the response changes quickly with speed, so a "
             "correction found here may not hold at other speeds.";
    }
  }
  return text;
}

}  // namespace orvella::runup
