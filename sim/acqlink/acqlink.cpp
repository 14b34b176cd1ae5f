/*
 * Simulates a data-acquisition driver's object model. A System holds DeviceSets, each set opens
 * Devices described in an XML devices file, and each Device expands its module layout into Modules
 * and numbered Channels. Nearly every public call first passes through Environment::Check, so a
 * ScriptedGate can make any named call fail with a chosen error number. Arming a set fixes its
 * scan list and settings. Reads then pull scans from a live input or from a simulated machine
 * feed, scale, offset and clamp them to each channel's range, and record clipping and tach marks.
 * Configurations of opened devices are saved and reloaded as XML.
 */
#include "sim/acqlink/acqlink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "model/BlockGeometry.h"
#include "model/Services.h"
#include "sim/MachineFeed.h"
#include "sim/acqlink/LiveInput.h"

namespace acqlink {

namespace {

// Number of input rows in each simulated feed block. In the simulated path, a channel whose input
// lies outside 1..8 reads 0 before its scale and offset are applied.
constexpr int kFeedInputs = 8;

[[noreturn]] void Throw(long number, const std::string& what) {
  throw Error(number, what);
}

// Positions are 1-based throughout. With a count of 3, positions 1 to 3 pass, while 0 or 4 throw
// kErrBadIndex naming the list.
void CheckPosition(long position, std::size_t count, std::string_view what) {
  if (position < 1 || static_cast<std::size_t>(position) > count)
    Throw(kErrBadIndex, std::string(what) + ": no item " + std::to_string(position));
}

// Full-scale volts per range, largest first. A channel's range index 1 means the first entry, so
// SelectRange(3) on a channel with the wide list gives 2.5 V.
const std::vector<double> kWideRanges = {25, 5, 2.5, 1, 0.5, 0.25, 0.1, 0.05, 0.025};
const std::vector<double> kNarrowRanges = {5, 2.5, 1, 0.5, 0.25, 0.1, 0.05, 0.025};

// The type value of an input of a module kind in the device's input list.
long InputType(long moduleKind) {
  // Codes 1, 3 and 7 follow the module kind. Any other kind, ignored and own-input modules
  // included, lists 0 but still takes a slot in the input list.
  switch (moduleKind) {
    case kModuleDirect:
      return 1;
    case kModuleSx3:
      return 3;
    case kModuleSx7:
      return 7;
    default:
      return 0;
  }
}

bool Counted(long moduleKind) {
  // TakeLayout gives channels of ignored and own-input modules input 0, so they never map to a
  // feed or live input. Channels of all other modules take the next input number.
  return moduleKind != kModuleIgnored && moduleKind != kModuleOwnInput;
}

// Writes the document to a temporary file beside path and renames it over,
// keeping the old file's permissions. A file nobody may write (0444) is
// refused even where the process could write it anyway (root): the user
// made it read-only.
void SaveDocument(const pugi::xml_document& doc, const std::string& path) {
  namespace fs = std::filesystem;
  // Every failure below throws kErrFile with the path and a one-line reason.
  const auto fail = [&](const std::string& reason) {
    Throw(kErrFile, "Unable to save " + path + ": " + reason);
  };
  std::error_code ec;
  const fs::path target(path);
  // A missing parent folder is created first; the error code of that step is not checked here.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  mode_t mode = 0644;
  if (exists) {
    if (S_ISDIR(old.st_mode)) fail("it is a folder");
    if (::access(path.c_str(), W_OK) != 0) fail(std::strerror(errno));
    if ((old.st_mode & 0222) == 0) fail("the file is read-only");
    mode = old.st_mode & 07777;
  }
  (void)mode;  // the store keeps the old file's mode
  // The whole document is rendered in memory with two-space indentation and handed to the store as
  // one byte buffer.
  std::ostringstream out;
  doc.save(out, "  ");
  const std::string text = out.str();
  // Through the program's file store: a temporary file of a fresh name
  // (never one that exists already), synced and renamed over the file, and
  // never through a link to another kind of file.
  orvella::DiskFileStore files;
  if (!files.WriteAll(path, std::vector<std::uint8_t>(text.begin(), text.end())))
    fail(orvella::FileErrorText(files.WriteError()));
}

// A whole decimal number that fits in long, and nothing else.
bool ParseLong(const char* text, long& value) {
  // from_chars must consume every character. "12" passes, while "12x", " 12", an empty text and a
  // value beyond the range of long all return false.
  const std::string_view v(text);
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  return !v.empty() && ec == std::errc() && ptr == v.data() + v.size();
}

void WriteModules(pugi::xml_node node, const std::vector<ModuleConfig>& modules) {
  for (const auto& m : modules) {
    // Each module becomes a module child with kind and channels attributes, the form ReadModules
    // reads back.
    auto mod = node.append_child("module");
    mod.append_attribute("kind") = static_cast<long long>(m.kind);
    mod.append_attribute("channels") = m.channels;
  }
}

// The modules of a device node; false when a value cannot be read.
bool ReadModules(pugi::xml_node node, std::vector<ModuleConfig>& modules) {
  // The output is cleared first, so a false return can leave a partial list behind; both callers
  // discard it.
  modules.clear();
  for (auto mod : node.children("module")) {
    long kind = 0, channels = 0;
    // Both attributes must be whole numbers, and a missing attribute has an empty value that fails
    // ParseLong. The kind must be 0 or more and the channels 0 to 64.
    if (!ParseLong(mod.attribute("kind").value(), kind) ||
        !ParseLong(mod.attribute("channels").value(), channels) || kind < 0 || channels < 0 ||
        channels > 64)
      return false;
    modules.push_back({kind, static_cast<int>(channels)});
  }
  return true;
}

// The modules of a saved configuration's device, which must all be read.
std::vector<ModuleConfig> ReadModules(pugi::xml_node node) {
  std::vector<ModuleConfig> modules;
  // ReadDevices keeps an unreadable device aside, but here one bad module makes the whole saved
  // configuration fail.
  if (!ReadModules(node, modules)) Throw(kErrFile, "a module needs a kind and 0 to 64 channels");
  return modules;
}

// The settings of an audio interface or a recording; false when a value
// cannot be read.
bool ReadLiveSettings(pugi::xml_node node, DeviceConfig& d) {
  // ReadDevices calls this for every readable device, so volts must parse whatever the kind. An
  // absent attribute gives an empty list.
  if (!ParseVolts(node.attribute("volts").value(), d.volts)) return false;
  d.pcm = node.attribute("pcm").value();
  d.file = node.attribute("file").value();
  d.loop = node.attribute("loop").as_bool(false);
  // inputs stays 0 when the attribute is absent, and Arm then falls back to kDefaultAudioInputs.
  // When present, it must be 1 to 8.
  long inputs = 0;
  if (node.attribute("inputs") &&
      (!ParseLong(node.attribute("inputs").value(), inputs) || inputs < 1 || inputs > 8))
    return false;
  d.inputs = static_cast<int>(inputs);
  // An audio interface without a pcm name, or a recording without a file, counts as unreadable.
  if (d.kind == kAudioInterface && d.pcm.empty()) return false;
  if (d.kind == kRecording && d.file.empty()) return false;
  return true;
}

void WriteLiveSettings(pugi::xml_node node, const DeviceConfig& d) {
  // Only non-empty or non-default values are written, so reading the node back with
  // ReadLiveSettings restores the same settings.
  if (!d.pcm.empty()) node.append_attribute("pcm") = d.pcm.c_str();
  if (d.inputs > 0) node.append_attribute("inputs") = d.inputs;
  if (!d.file.empty()) node.append_attribute("file") = d.file.c_str();
  if (d.loop) node.append_attribute("loop") = true;
  if (!d.volts.empty()) node.append_attribute("volts") = VoltsText(d.volts).c_str();
}

// Loads an XML file; Error(kErrFile) with a one-line reason otherwise.
void LoadDocument(pugi::xml_document& doc, const std::string& path) {
  std::error_code ec;
  // The folder check comes first, so a folder gets its own message rather than a read error.
  if (std::filesystem::is_directory(path, ec)) Throw(kErrFile, path + ": a folder, not a file");
  // Regular files only, and no larger than any devices file can be: a pipe
  // or a device is refused at once.
  orvella::DiskFileStore files;
  int error = 0;
  // Reading is capped at kSettingsFileLimit bytes. A failed read fills error, which FileErrorText
  // turns into the reason.
  const auto bytes = files.ReadAll(path, &error, orvella::kSettingsFileLimit);
  if (!bytes) Throw(kErrFile, path + ": " + orvella::FileErrorText(error));
  const std::string text(bytes->begin(), bytes->end());
  const auto result = doc.load_buffer(text.data(), text.size());
  // A parse failure reports pugixml's description and the byte offset where parsing stopped.
  if (!result)
    Throw(kErrFile,
          path + ": " + result.description() + " at byte " + std::to_string(result.offset));
}

}  // namespace

// ---- gate, clocks, environment -------------------------------------------

void ScriptedGate::Fail(std::string call, long number, int skip, int times) {
  // Rules are kept, and checked, in the order added. skip is how many matching calls pass first,
  // and times is how many then fail; a negative times never runs out.
  rules_.push_back({std::move(call), number, skip, times});
}

long ScriptedGate::Check(std::string_view call) {
  // Every call is counted by name whether or not a rule fails it, so Count reports all attempts.
  auto it =
      std::find_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == call; });
  if (it == counts_.end()) {
    counts_.emplace_back(std::string(call), 0);
    it = counts_.end() - 1;
  }
  ++it->second;
  // The first matching rule that is neither skipping nor used up decides the result. Any earlier
  // rule for the same call that is still skipping uses up one skip on the way. For example,
  // Fail("Device.Open", 7, 1, 2) lets the first Open through, fails the next two with 7 and passes
  // the rest.
  for (auto& r : rules_) {
    if (r.call != call) continue;
    if (r.skip > 0) {
      --r.skip;
      continue;
    }
    // times 0 marks a used-up rule, which stays in the list but is passed over.
    if (r.times == 0) continue;
    if (r.times > 0) --r.times;
    return r.number;
  }
  return 0;
}

int ScriptedGate::Count(std::string_view call) const {
  // Zero for a call never checked.
  for (const auto& c : counts_)
    if (c.first == call) return c.second;
  return 0;
}

SteadyTime::SteadyTime(double speed) : speed_(speed), origin_(0) {
  // Seconds() runs here with origin_ still 0, giving now times speed. For a positive speed,
  // dividing by the speed leaves the current steady-clock time as the origin. Later calls count
  // from that moment, scaled: at speed 2, three real seconds read as 6.
  origin_ = Seconds() / (speed_ > 0 ? speed_ : 1);
}

double SteadyTime::Seconds() {
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return (now - origin_) * speed_;
}

void Environment::Check(std::string_view call) const {
  // Without a gate every call passes.
  if (!gate) return;
  const long number = gate->Check(call);
  // A nonzero number becomes an Error whose text names the call, for example "Device.Open failed".
  if (number != 0) Throw(number, std::string(call) + " failed");
}

double Environment::Now() {
  // The first call made without a clock installs a real-time clock at speed 1, whose zero is that
  // first call.
  if (!time) time = std::make_shared<SteadyTime>(1.0);
  return time->Seconds();
}

// ---- configured devices ----------------------------------------------------

bool IsLiveKind(long kind) {
  // At Arm, only devices of these two kinds are served by a live input.
  return kind == kAudioInterface || kind == kRecording;
}

bool ParseVolts(const std::string& text, std::vector<double>& volts) {
  // An empty text is a valid empty list. Otherwise items are split at commas, each must be a
  // finite number above 0, and at most 8 are allowed. "2.5,10" gives {2.5, 10}. "2.5,", ",1",
  // "0,1" or a ninth item return false and leave a partial list.
  volts.clear();
  if (text.empty()) return true;
  std::size_t start = 0;
  while (start <= text.size()) {
    // find returns npos after the last comma, and min maps that to the end of the text; the loop
    // stops once start passes the end.
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
    if (item.empty() || ec != std::errc() || ptr != item.data() + item.size() ||
        !std::isfinite(v) || v <= 0 || volts.size() >= 8)
      return false;
    volts.push_back(v);
    start = end + 1;
  }
  return true;
}

std::string VoltsText(const std::vector<double>& volts) {
  std::string text;
  for (double v : volts) {
    char item[32];
    // to_chars without a format writes the shortest text that reads back to the same double. Items
    // are joined with commas and no spaces, so ParseVolts reads this text back to the same list.
    const auto end = std::to_chars(item, item + sizeof item, v).ptr;
    text += (text.empty() ? "" : ",") + std::string(item, end);
  }
  return text;
}

std::vector<ModuleConfig> StandardModules(long kind, long expansionKind, int expansions) {
  std::vector<ModuleConfig> modules;
  // Expansion modules get 4 channels when their kind is kModuleSx3 and 8 for any other kind.
  const int expansionChannels = expansionKind == kModuleSx3 ? 4 : 8;
  switch (kind) {
    case kTarvik90N:
      return {{kModuleIgnored, 0}, {kModuleDirect, 8}};
    case kSurgent20:
    case kSurgent20E:
      // Eight built-in slots come first: for kSurgent20 each is a one-channel own-input module,
      // for kSurgent20E an ignored module with no channels. For example, kSurgent20 with two
      // kModuleSx3 expansions gives 8 one-channel modules plus two 4-channel modules: 16 channels,
      // of which only the last 8 get inputs.
      for (int i = 0; i < 8; ++i)
        modules.push_back(
            {kind == kSurgent20 ? kModuleOwnInput : kModuleIgnored, kind == kSurgent20 ? 1 : 0});
      for (int i = 0; i < expansions; ++i) modules.push_back({expansionKind, expansionChannels});
      return modules;
    case kPellix3:
      return {{kModuleDirect, 4}};
    case kPellix5:
      return {{kModuleDirect, 5}};
    case kLogger16:
      return {{kModuleDirect, 8}, {kModuleDirect, 8}};
    // Any other kind, the live kinds included, gets one direct module of 8 channels.
    default:
      return {{kModuleDirect, 8}};
  }
}

std::string KindName(long kind) {
  // These names are used by KindFromName; an unknown kind prints as its decimal number.
  switch (kind) {
    case kTarvik90N:
      return "90n";
    case kSurgent20:
      return "s20";
    case kSurgent20E:
      return "s20e";
    case kPellix3:
      return "p3";
    case kPellix5:
      return "p5";
    case kLogger16:
      return "logger";
    case kAudioInterface:
      return "audio";
    case kRecording:
      return "recording";
    default:
      return std::to_string(kind);
  }
}

long KindFromName(const std::string& name) {
  // Accepts either the short name or the decimal number of a known kind, so "p3" and the number of
  // kPellix3 both match. Anything else gives -1.
  for (long k : {kTarvik90N, kSurgent20, kSurgent20E, kPellix3, kPellix5, kLogger16,
                 kAudioInterface, kRecording})
    if (name == KindName(k) || name == std::to_string(k)) return k;
  return -1;
}

std::vector<DeviceConfig> DefaultDevices() {
  // Used when no devices file exists: one demo device of kind kTarvik90N with that kind's standard
  // layout.
  DeviceConfig demo;
  demo.name = kDemoDeviceName;
  demo.kind = kTarvik90N;
  demo.modules = StandardModules(kTarvik90N);
  return {demo};
}

std::string DefaultDevicesPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  // XDG_DATA_HOME counts only when it is an absolute path. Otherwise HOME is used, or "." when
  // HOME is unset, giving $HOME/.local/share/acqlink/devices.xml.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : ".") + "/.local/share";
  }
  return base + "/acqlink/devices.xml";
}

bool IsValidDeviceName(const std::string& name) {
  // A valid name has 1 to 64 characters and no carriage return, line feed or tab. ReadDevices
  // rejects the whole file over one bad name.
  return !name.empty() && name.size() <= 64 && name.find_first_of("\r\n\t") == std::string::npos;
}

std::vector<DeviceConfig> ReadDevices(const std::string& path) {
  std::error_code ec;
  // Only a file known not to exist gives the defaults. When existence cannot be determined,
  // loading is attempted and fails with its own error.
  if (!std::filesystem::exists(path, ec) && !ec) return DefaultDevices();
  pugi::xml_document doc;
  LoadDocument(doc, path);
  const auto root = doc.child("acqlink-devices");
  if (!root) Throw(kErrFile, path + ": not a device configuration");
  std::vector<DeviceConfig> devices;
  // 1-based position of the device node, used only in the name error.
  int position = 0;
  for (auto node : root.children("device")) {
    ++position;
    DeviceConfig d;
    d.name = node.attribute("name").as_string();
    if (!IsValidDeviceName(d.name))
      Throw(kErrFile, path + ": device " + std::to_string(position) + ": " + kDeviceNameRule);
    // A device whose kind or modules cannot be read is kept as its raw XML in stored, with kind
    // kUnreadableKind and no modules. WriteDevices later writes it back as it was.
    if (!ParseLong(node.attribute("kind").value(), d.kind) || d.kind < 0 ||
        !ReadModules(node, d.modules)) {
      std::ostringstream xml;
      node.print(xml, "", pugi::format_raw);
      d.stored = xml.str();
      d.kind = kUnreadableKind;
      d.modules.clear();
    } else if (!ReadLiveSettings(node, d)) {
      std::ostringstream xml;
      node.print(xml, "", pugi::format_raw);
      d.stored = xml.str();
      d.kind = kUnreadableKind;
      d.modules.clear();
    } else if (d.modules.empty()) {
      d.modules = StandardModules(d.kind);
    }
    devices.push_back(std::move(d));
  }
  return devices;
}

void WriteDevices(const std::string& path, const std::vector<DeviceConfig>& devices) {
  pugi::xml_document doc;
  auto root = doc.append_child("acqlink-devices");
  for (const auto& d : devices) {
    // A kept device is copied back from its raw XML with only the name attribute updated. If the
    // raw text no longer parses, the device is written from its fields instead.
    if (!d.stored.empty()) {
      pugi::xml_document stored;
      if (stored.load_string(d.stored.c_str()) && stored.first_child()) {
        auto node = root.append_copy(stored.first_child());
        node.attribute("name").set_value(d.name.c_str());
        continue;
      }
    }
    // Attributes go name, kind, then live settings, followed by module children, which is what
    // ReadDevices reads.
    auto node = root.append_child("device");
    node.append_attribute("name") = d.name.c_str();
    node.append_attribute("kind") = static_cast<long long>(d.kind);
    WriteLiveSettings(node, d);
    WriteModules(node, d.modules);
  }
  SaveDocument(doc, path);
}

std::vector<double> RangesOf(long deviceKind, long moduleKind) {
  // The module kind decides first: kModuleSx7 gets the wide list, kModuleSx3 the narrow list and
  // own-input a single 10. Otherwise the device kind decides: a direct module on kPellix5 gives
  // {40}, and on kLogger16 gives {10, 1}.
  switch (moduleKind) {
    case kModuleSx7:
      return kWideRanges;
    case kModuleSx3:
      return kNarrowRanges;
    case kModuleOwnInput:
      return {10};
    default:
      break;
  }
  switch (deviceKind) {
    case kTarvik90N:
    case kAudioInterface:
    case kRecording:
      return kWideRanges;
    case kPellix3:
      return {10};
    case kPellix5:
      return {40};
    default:
      return {10, 1};
  }
}

// ---- scan list -------------------------------------------------------------

long ScanList::Count() const {
  env_->Check("ScanList.Count");
  return static_cast<long>(channels_.size());
}

std::shared_ptr<Channel> ScanList::Item(long position) const {
  env_->Check("ScanList.Item");
  CheckPosition(position, channels_.size(), "scan list");
  return channels_[static_cast<std::size_t>(position - 1)];
}

void ScanList::Remove(long position) {
  env_->Check("ScanList.Remove");
  CheckPosition(position, channels_.size(), "scan list");
  // Removing shifts every later channel down one position.
  channels_.erase(channels_.begin() + (position - 1));
}

void ScanList::Clear() {
  env_->Check("ScanList.Clear");
  channels_.clear();
}

bool ScanList::Contains(const Channel& channel) const {
  // Matches by identity, not by settings: a separate channel with the same number is not
  // contained.
  env_->Check("ScanList.Contains");
  return std::any_of(channels_.begin(), channels_.end(),
                     [&](const auto& c) { return c.get() == &channel; });
}

// ---- channel ---------------------------------------------------------------

Channel::Channel(std::shared_ptr<Environment> env, long moduleKind, long number, int input,
                 std::vector<double> ranges)
    : env_(std::move(env)),
      moduleKind_(moduleKind),
      number_(number),
      input_(input),
      ranges_(std::move(ranges)) {}

// The gate is checked before the module kind, so a scripted failure takes precedence over
// kErrNotSupported.
void Channel::Require(long moduleKind, std::string_view call) const {
  env_->Check(call);
  if (moduleKind_ != moduleKind)
    Throw(kErrNotSupported, std::string(call) + ": not offered by this module");
}

double Channel::SelectedVolts() const {
  // Range 0, or any index outside the list, gives 0 V. Copy then clamps every sample of that
  // channel to 0 and counts each one as clipped.
  const auto i = static_cast<std::size_t>(settings_.range);
  return i >= 1 && i <= ranges_.size() ? ranges_[i - 1] : 0.0;
}

long Channel::Number() const {
  env_->Check("Channel.Number");
  return number_;
}
std::string Channel::Name() const {
  env_->Check("Channel.Name");
  return settings_.name;
}
void Channel::Name(const std::string& name) {
  env_->Check("Channel.SetName");
  settings_.name = name;
}
std::string Channel::Units() const {
  env_->Check("Channel.Units");
  return settings_.units;
}
void Channel::Units(const std::string& units) {
  env_->Check("Channel.SetUnits");
  settings_.units = units;
}
long Channel::RangeCount() const {
  env_->Check("Channel.RangeCount");
  return static_cast<long>(ranges_.size());
}
double Channel::Range(long index) const {
  env_->Check("Channel.Range");
  CheckPosition(index, ranges_.size(), "ranges");
  return ranges_[static_cast<std::size_t>(index - 1)];
}
void Channel::SelectRange(long index) {
  env_->Check("Channel.SelectRange");
  CheckPosition(index, ranges_.size(), "ranges");
  // Only a valid 1-based index is stored; SelectedVolts turns it into full-scale volts.
  settings_.range = index;
}
long Channel::SelectedRange() const {
  env_->Check("Channel.SelectedRange");
  return settings_.range;
}
void Channel::Enabled(bool on) {
  env_->Check("Channel.SetEnabled");
  settings_.enabled = on;
}
void Channel::Scale(float scale) {
  env_->Check("Channel.SetScale");
  settings_.scale = scale;
}
void Channel::Offset(float offset) {
  env_->Check("Channel.SetOffset");
  settings_.offset = offset;
}
void Channel::AddToScanList(ScanList& list) {
  env_->Check("Channel.AddToScanList");
  // A channel can appear at most once per list. The list shares ownership, so shared_from_this
  // requires the channel to be owned by a shared_ptr already.
  for (const auto& c : list.channels_)
    if (c.get() == this) Throw(kErrBadValue, "the channel is already in the scan list");
  list.channels_.push_back(shared_from_this());
}
void Channel::Sx3Mode(long mode) {
  // The module-specific setters below store their value only after the kind check; the mode and
  // corner-frequency setters accept any value.
  Require(kModuleSx3, "Channel.SetSx3Mode");
  settings_.sx3Mode = mode;
}
void Channel::LowPassCorner(float hz) {
  Require(kModuleSx3, "Channel.SetLowPassCorner");
  settings_.lowPassCorner = hz;
}
void Channel::HighPassSelection(long selection) {
  Require(kModuleSx3, "Channel.SetHighPassSelection");
  if (selection < 0 || selection > 1) Throw(kErrBadValue, "high-pass selection 0 or 1");
  settings_.highPassSelection = selection;
}
void Channel::SensorSupply(long code) {
  Require(kModuleSx3, "Channel.SetSensorSupply");
  if (code != 0 && code != 2) Throw(kErrBadValue, "sensor supply 0 or 2");
  settings_.sensorSupply = code;
}
void Channel::Coupling(long code) {
  Require(kModuleSx7, "Channel.SetCoupling");
  if (code < 0 || code > 2) Throw(kErrBadValue, "coupling 0 to 2");
  settings_.coupling = code;
}
void Channel::Sx7Mode(long mode) {
  Require(kModuleSx7, "Channel.SetSx7Mode");
  settings_.sx7Mode = mode;
}
void Channel::LowPassFilter(long index) {
  Require(kModuleSx7, "Channel.SetLowPassFilter");
  if (index < 0 || index > 11) Throw(kErrBadValue, "low-pass filter 0 to 11");
  settings_.lowPassFilter = index;
}
void Channel::SensorSupplyOn(bool on) {
  Require(kModuleSx7, "Channel.SetSensorSupplyOn");
  settings_.supplyOn = on;
}
void Channel::OverloadDetection(bool on) {
  Require(kModuleSx7, "Channel.SetOverloadDetection");
  settings_.overloadDetection = on;
}
void Channel::Iepe(bool on) {
  Require(kModuleDirect, "Channel.SetIepe");
  settings_.iepe = on;
}
void Channel::CouplingFlag(long flag) {
  Require(kModuleDirect, "Channel.SetCouplingFlag");
  settings_.couplingFlag = flag;
}

// ---- module, lists -------------------------------------------------------

long Module::Kind() const {
  env_->Check("Module.Kind");
  return kind_;
}
long Module::ChannelCount() const {
  env_->Check("Module.ChannelCount");
  return static_cast<long>(channels_.size());
}
std::shared_ptr<Channel> Module::ChannelItem(long index) const {
  env_->Check("Module.Channel");
  CheckPosition(index, channels_.size(), "channels");
  return channels_[static_cast<std::size_t>(index - 1)];
}
void Module::OverloadLevel(float percent) {
  env_->Check("Module.SetOverloadLevel");
  if (kind_ != kModuleSx7) Throw(kErrNotSupported, "overload level: not an SX-7 module");
  // The negated form also rejects NaN, which fails both comparisons.
  if (!(percent >= 0 && percent <= 100)) Throw(kErrBadValue, "overload level 0 to 100 percent");
  overload_ = percent;
}

long ItemList::Count() const {
  // The list's own name prefixes the gate name, so Inputs, Outputs, Counters, Ports, Clocks and
  // Triggers can each be failed separately.
  env_->Check(name_ + ".Count");
  return static_cast<long>(types.size());
}
long ItemList::Type(long index) const {
  env_->Check(name_ + ".Type");
  CheckPosition(index, types.size(), name_);
  return types[static_cast<std::size_t>(index - 1)];
}
void ItemList::Clear() {
  env_->Check(name_ + ".Clear");
  types.clear();
  // Clearing also resets the selection to 0.
  selected_ = 0;
}
void ItemList::Select(long index) {
  env_->Check(name_ + ".Select");
  CheckPosition(index, types.size(), name_);
  selected_ = index;
}

// ---- device ----------------------------------------------------------------

Device::Device(std::shared_ptr<Environment> env, std::weak_ptr<DeviceSet> owner, std::string name,
               long kind)
    : env_(env),
      owner_(owner),
      name_(std::move(name)),
      kind_(kind),
      inputs_(env, "Inputs"),
      outputs_(env, "Outputs"),
      counters_(env, "Counters"),
      ports_(env, "Ports") {}

std::string Device::Name() const {
  env_->Check("Device.Name");
  return name_;
}
void Device::Name(const std::string& name) {
  env_->Check("Device.SetName");
  name_ = name;
}
long Device::Kind() const {
  env_->Check("Device.Kind");
  return kind_;
}
void Device::ConnectionName(const std::string& name) {
  env_->Check("Device.SetConnectionName");
  connection_ = name;
}
void Device::ZeroSetting(long value) {
  env_->Check("Device.SetZero");
  // Only 0 is accepted, and nothing is stored.
  if (value != 0) Throw(kErrBadValue, "the zero setting takes 0");
}
void Device::Prepare() {
  env_->Check("Device.Prepare");
  // Open requires this flag, and Close clears it, so every Open after a Close needs a new Prepare.
  prepared_ = true;
}

void Device::Open() {
  env_->Check("Device.Open");
  if (!prepared_) Throw(kErrNotPrepared, "the device was not prepared");
  const auto owner = owner_.lock();
  if (!owner) Throw(kErrNotOpen, "the device's set no longer exists");
  // A connection name, when set, chooses the configured device instead of the device's own name.
  // The kind must match as well.
  const std::string& target = connection_.empty() ? name_ : connection_;
  const DeviceConfig* config = owner->Configured(target, kind_);
  if (config == nullptr) Throw(kErrDeviceNotFound, "no configured device \"" + target + "\"");
  // Opening rebuilds modules and channels from the configured layout, so channels fetched earlier
  // no longer belong to the device.
  TakeLayout(config->modules);
  config_ = *config;
  open_ = true;
  // Opening again does not add the device to the set's opened list a second time.
  for (const auto& d : owner->opened_)
    if (d.get() == this) return;
  owner->opened_.push_back(shared_from_this());
}

void Device::Close() {
  env_->Check("Device.Close");
  // Close leaves the device in the set's opened list.
  open_ = false;
  prepared_ = false;
}

long Device::ModuleCount() const {
  env_->Check("Device.ModuleCount");
  return static_cast<long>(modules_.size());
}
std::shared_ptr<Module> Device::ModuleItem(long index) const {
  env_->Check("Device.Module");
  CheckPosition(index, modules_.size(), "modules");
  return modules_[static_cast<std::size_t>(index - 1)];
}
void Device::ClearModules() {
  env_->Check("Device.ClearModules");
  modules_.clear();
}

std::vector<ModuleConfig> Device::Layout() const {
  // Rebuilds a ModuleConfig list from the current modules; System::Save writes it.
  std::vector<ModuleConfig> layout;
  for (const auto& m : modules_)
    layout.push_back({m->kind_, static_cast<int>(m->channels_.size())});
  return layout;
}

void Device::TakeLayout(const std::vector<ModuleConfig>& modules) {
  // Everything derived from a layout is rebuilt from scratch.
  modules_.clear();
  inputs_.types.clear();
  outputs_.types.clear();
  counters_.types.clear();
  ports_.types.clear();
  // number counts every channel from 1 across all modules, while input counts only channels of
  // counted modules. For example, kSurgent20 with one kModuleSx3 expansion gives channels 1 to 12:
  // the first 8 have input 0 and the last 4 have inputs 1 to 4.
  long number = 0;
  int input = 0;
  for (const auto& mc : modules) {
    auto module = std::make_shared<Module>(env_, mc.kind);
    for (int c = 0; c < mc.channels; ++c) {
      ++number;
      const int in = Counted(mc.kind) ? ++input : 0;
      module->channels_.push_back(
          std::make_shared<Channel>(env_, mc.kind, number, in, RangesOf(kind_, mc.kind)));
      // One input type per channel, uncounted ones included, so the Inputs list has as many items
      // as there are channels.
      inputs_.types.push_back(InputType(mc.kind));
    }
    modules_.push_back(std::move(module));
  }
  // Outputs and ports by device kind; every kind has one counter.
  if (kind_ == kTarvik90N) outputs_.types = {1, 1};
  if (kind_ == kSurgent20 || kind_ == kSurgent20E) outputs_.types = {2};
  counters_.types = {1};
  ports_.types = {kind_ == kPellix3 || kind_ == kPellix5 ? 2L : 1L};
}

// ---- settings and transfer ---------------------------------------------------

float AcquisitionSettings::ScanRate() const {
  env_->Check("Acquisition.ScanRate");
  return scanRate_;
}
void AcquisitionSettings::ScanRate(float scansPerSecond) {
  env_->Check("Acquisition.SetScanRate");
  // Written negated so NaN is refused; the upper limit is 204800 scans per second.
  if (!(scansPerSecond > 0) || scansPerSecond > 204800)
    Throw(kErrBadValue, "scan rate out of range");
  scanRate_ = scansPerSecond;
}
void AcquisitionSettings::ClockMode(long mode) {
  env_->Check("Acquisition.SetClockMode");
  clockMode_ = mode;
}
long AcquisitionSettings::ScansPerBlock() const {
  env_->Check("Acquisition.ScansPerBlock");
  return scansPerBlock_;
}
void AcquisitionSettings::ScansPerBlock(long scans) {
  env_->Check("Acquisition.SetScansPerBlock");
  if (scans < 1 || scans > 65536) Throw(kErrBadValue, "scans per block out of range");
  scansPerBlock_ = scans;
}
std::shared_ptr<ScanList> AcquisitionSettings::Scans() const {
  env_->Check("Acquisition.ScanList");
  return scanList_;
}

void TransferSettings::Mode(long mode) {
  env_->Check("Transfer.SetMode");
  values_.mode = mode;
}
void TransferSettings::Continuous(bool on) {
  env_->Check("Transfer.SetContinuous");
  values_.continuous = on;
}
void TransferSettings::Circular(bool on) {
  env_->Check("Transfer.SetCircular");
  values_.circular = on;
}
void TransferSettings::Interleaved(bool on) {
  env_->Check("Transfer.SetInterleaved");
  values_.interleaved = on;
}
void TransferSettings::FirstScan(long scan) {
  env_->Check("Transfer.SetFirstScan");
  values_.firstScan = scan;
}
void TransferSettings::BufferScans(long scans) {
  env_->Check("Transfer.SetBufferScans");
  if (scans < 1) Throw(kErrBadValue, "buffer size out of range");
  values_.bufferScans = scans;
}
void TransferSettings::FastTransfer(bool on) {
  env_->Check("Transfer.SetFastTransfer");
  values_.fast = on;
}
void TransferSettings::Notify(long scans) {
  env_->Check("Transfer.SetNotify");
  values_.notify = scans;
}

long TransferSettings::UnreadScans() {
  env_->Check("Transfer.UnreadScans");
  DeviceSet& set = *owner_;
  // Nothing is unread while disarmed, and a live input reports its own count.
  if (!set.armed_) return 0;
  if (set.live_) return set.live_->Available();
  // Simulated scans accrue from the arm time at the scan rate. At rate 1000, 2.5 s after Arm there
  // are 2500 scans. With a 1000-scan buffer and nothing read, consumed_ jumps to 1500 and 1000
  // remain, as if the oldest 1500 had been overwritten.
  const double rate = set.acquisition_.scanRate_;
  const auto acquired = static_cast<long long>(std::floor((env_->Now() - set.armedAt_) * rate));
  // A buffer size below 1 counts as 1.
  const long long buffer = std::max<long>(values_.bufferScans, 1);
  if (acquired - set.consumed_ > buffer) set.consumed_ = acquired - buffer;  // overwritten
  return static_cast<long>(std::max<long long>(acquired - set.consumed_, 0));
}

long TransferSettings::Read(long scans, std::span<float> out) {
  env_->Check("Transfer.Read");
  // Normal and fast reads are counted separately but share Copy.
  ++normalReads_;
  return Copy(scans, out);
}

long TransferSettings::ReadFast(long scans, std::span<float> out) {
  env_->Check("Transfer.ReadFast");
  if (!values_.fast) Throw(kErrNotSupported, "fast reads need the fast transfer");
  ++fastReads_;
  return Copy(scans, out);
}

long TransferSettings::Copy(long scans, std::span<float> out) {
  DeviceSet& set = *owner_;
  if (!set.armed_) Throw(kErrNotArmed, "the device set is not armed");
  const auto& list = set.acquisition_.scanList_->channels_;
  const std::size_t width = list.size();
  // count is the smaller of the request and the unread scans; a negative request throws.
  // UnreadScans runs its own gate check, so scripting it to fail also fails reads. out must hold
  // count times width floats: channel p of scan s sits at s*width + p.
  const long count = std::min(scans, UnreadScans());
  if (count < 0 || static_cast<std::size_t>(count) * width > out.size())
    Throw(kErrBadValue, "the array is too small for the scans");
  auto& marks = set.marks_;
  // The marks describe only this read. They are reset before any scan is taken, with one clip
  // counter per scan-list position.
  marks.tachTracked = false;
  marks.crossings.clear();
  marks.clipped.assign(width, 0);
  ScanMarks live;
  if (set.live_) {
    // The live input fills kLiveInputs values per scan. Its per-input clip counts are added to
    // every list position wired to that input.
    set.liveScans_.resize(static_cast<std::size_t>(count) * kLiveInputs);
    set.live_->Take(count, set.liveScans_, &live);
    marks.tachTracked = live.tracked;
    marks.crossings = live.crossings;
    for (std::size_t p = 0; p < width; ++p) {
      const int input = list[p]->Input();
      if (input >= 1 && input <= kLiveInputs)
        marks.clipped[p] += live.clipped[static_cast<std::size_t>(input - 1)];
    }
  }
  // A value beyond the channel's range is clamped to it: that clips too.
  const auto clamp = [&](std::size_t p, double v, double full) {
    // With full 5, both 5 and -7 are counted, and -7 becomes -5; equality with the limit counts as
    // a clip.
    if (v >= full || v <= -full) ++marks.clipped[p];
    return static_cast<float>(std::clamp(v, -full, full));
  };
  for (long s = 0; s < count; ++s) {
    if (set.live_) {
      const float* scan = set.liveScans_.data() + static_cast<std::size_t>(s) * kLiveInputs;
      for (std::size_t p = 0; p < width; ++p) {
        const Channel& ch = *list[p];
        const int input = ch.Input();
        double v = input >= 1 && input <= kLiveInputs ? scan[input - 1] : 0.0;
        const auto& st = ch.Settings();
        // Scale and offset apply before clamping, so the range limits scaled values.
        v = v * st.scale + st.offset;
        out[static_cast<std::size_t>(s) * width + p] = clamp(p, v, ch.SelectedVolts());
      }
      continue;
    }
    // The feed block is stored input by input: input i's sample at block position k sits at
    // (i-1)*feedScans_ + k. A new block is fetched only when the current one is used up, so reads
    // of any size walk through blocks without a gap.
    if (set.feedPos_ >= set.feedScans_) set.NextFeedBlock();
    for (std::size_t p = 0; p < width; ++p) {
      const Channel& ch = *list[p];
      double v = 0;
      const int input = ch.Input();
      if (input >= 1 && input <= kFeedInputs)
        v = set.feedBlock_[static_cast<std::size_t>(input - 1) * set.feedScans_ + set.feedPos_];
      const auto& st = ch.Settings();
      v = v * st.scale + st.offset;
      out[static_cast<std::size_t>(s) * width + p] = clamp(p, v, ch.SelectedVolts());
    }
    ++set.feedPos_;
  }
  // consumed_ grows by what was returned. This keeps the simulated UnreadScans in step; with a
  // live input, UnreadScans does not use it.
  set.consumed_ += count;
  return count;
}

// ---- device set ------------------------------------------------------------

DeviceSet::DeviceSet(std::shared_ptr<Environment> env, System* owner)
    : env_(env),
      owner_(owner),
      acquisition_(env),
      transfer_(env, this),
      clocks_(env, "Clocks"),
      triggers_(env, "Triggers") {
  // Each set reads the devices file once when built; ReadConfiguredDevices reads it again.
  Reread();
  clocks_.types = {1, 2};    // internal, external
  triggers_.types = {0, 1};  // free running, external
}

DeviceSet::~DeviceSet() = default;

void DeviceSet::Reread() {
  try {
    // Any Error from the file, including one bad device name, leaves the set with no configured
    // devices.
    configured_ = ReadDevices(env_->devicesPath);
    // A device the file describes with values that cannot be read is kept
    // in the file but never offered.
    std::erase_if(configured_, [](const DeviceConfig& c) { return c.kind == kUnreadableKind; });
  } catch (const Error&) {
    configured_.clear();  // an unreadable configuration lists no devices
  }
}

void DeviceSet::ReadConfiguredDevices() {
  env_->Check("DeviceSet.ReadConfiguredDevices");
  Reread();
}

long DeviceSet::Index() const {
  env_->Check("DeviceSet.Index");
  // The position is 1-based within the owning System. A set that was removed, or that outlived its
  // System, reports 0.
  if (owner_ == nullptr) return 0;
  for (std::size_t i = 0; i < owner_->sets_.size(); ++i)
    if (owner_->sets_[i].get() == this) return static_cast<long>(i + 1);
  return 0;
}

long DeviceSet::DescriptorCount() const {
  env_->Check("DeviceSet.DescriptorCount");
  return static_cast<long>(configured_.size());
}

DeviceDescriptor DeviceSet::Descriptor(long position) const {
  env_->Check("DeviceSet.Descriptor");
  CheckPosition(position, configured_.size(), "descriptors");
  const auto& c = configured_[static_cast<std::size_t>(position - 1)];
  return {c.name, c.kind};
}

std::shared_ptr<Device> DeviceSet::CreateDevice(long position) {
  env_->Check("DeviceSet.CreateDevice");
  CheckPosition(position, configured_.size(), "descriptors");
  const auto& c = configured_[static_cast<std::size_t>(position - 1)];
  // The device holds only a weak pointer to the set. Open fails with kErrNotOpen when the set is
  // not owned by a shared_ptr or no longer exists.
  return std::make_shared<Device>(env_, weak_from_this(), c.name, c.kind);
}

long DeviceSet::OpenedCount() const {
  env_->Check("DeviceSet.OpenedCount");
  return static_cast<long>(opened_.size());
}

std::shared_ptr<Device> DeviceSet::OpenedItem(long position) const {
  env_->Check("DeviceSet.OpenedItem");
  CheckPosition(position, opened_.size(), "opened devices");
  return opened_[static_cast<std::size_t>(position - 1)];
}

void DeviceSet::RemoveOpened(long position) {
  env_->Check("DeviceSet.RemoveOpened");
  CheckPosition(position, opened_.size(), "opened devices");
  opened_.erase(opened_.begin() + (position - 1));
}

void DeviceSet::ClearOpened() {
  env_->Check("DeviceSet.ClearOpened");
  opened_.clear();
}

const DeviceConfig* DeviceSet::Configured(const std::string& name, long kind) const {
  // Both name and kind must match, and the first match wins when a name repeats. The pointer stays
  // valid only until the next Reread replaces configured_.
  for (const auto& c : configured_)
    if (c.name == name && c.kind == kind) return &c;
  return nullptr;
}

long DeviceSet::AcquisitionState() const {
  env_->Check("DeviceSet.AcquisitionState");
  // AcquisitionState and ArmIndicator both report 1 while armed.
  return armed_ ? 1 : 0;
}

long DeviceSet::ArmIndicator() const {
  env_->Check("DeviceSet.ArmIndicator");
  return armed_ ? 1 : 0;
}

void DeviceSet::Arm() {
  env_->Check("DeviceSet.Arm");
  // Arming needs an open device in the opened list, a non-empty scan list, a positive rate and a
  // block size of at least 1.
  const bool anyOpen =
      std::any_of(opened_.begin(), opened_.end(), [](const auto& d) { return d->IsOpen(); });
  if (!anyOpen) Throw(kErrNotOpen, "no device of the set is open");
  if (acquisition_.scanList_->channels_.empty()) Throw(kErrBadValue, "the scan list is empty");
  if (!(acquisition_.scanRate_ > 0) || acquisition_.scansPerBlock_ < 1)
    Throw(kErrBadValue, "scan rate and scans per block must be set");
  // Any previous live input is dropped. Because of the break below, only the first open device of
  // a live kind gets one; with none, reads use the simulated feed.
  live_.reset();
  for (const auto& d : opened_) {
    if (!d->IsOpen() || !IsLiveKind(d->kind_)) continue;
    LiveSetup setup{acquisition_.scanRate_, acquisition_.scansPerBlock_,
                    transfer_.Values().bufferScans};
    const auto& list = acquisition_.scanList_->channels_;
    // The tach is tracked only when TrackTach named a valid scan-list position whose channel has a
    // live input and a nonzero scale. For example, scale -2 with 1 V rising gives a threshold of
    // -0.5 on the raw input, falling.
    if (tachPosition_ >= 1 && static_cast<std::size_t>(tachPosition_) <= list.size()) {
      const Channel& tach = *list[static_cast<std::size_t>(tachPosition_ - 1)];
      // The trigger is in the channel's volts about the block's mean, where
      // the offset cancels; the scale is undone.
      const auto& st = tach.Settings();
      if (tach.Input() >= 1 && tach.Input() <= kLiveInputs && st.scale != 0)
        setup.tach = {tach.Input(), tachVolts_ / st.scale, tachRising_ == (st.scale > 0)};
    }
    const DeviceConfig& config = d->config_;
    if (d->kind_ == kAudioInterface) {
      const int inputs = config.inputs > 0 ? config.inputs : kDefaultAudioInputs;
      // The interface runs at 48 kHz where it can, faster when the span
      // needs it; a rate it cannot reach is refused when it is opened.
      const auto preferred = static_cast<unsigned>(
          std::max(48000.0, std::ceil(acquisition_.scanRate_ / orvella::kRateRatio / 0.45)));
      std::unique_ptr<CaptureStream> stream;
      try {
        // A capture opener in the environment takes precedence over OpenAlsaCapture.
        stream = env_->openCapture ? env_->openCapture(config, inputs, preferred)
                                   : OpenAlsaCapture(config.pcm, inputs, preferred);
      } catch (const Error& e) {
        // Errors carrying an operator reason pass through unchanged; any other Error is thrown
        // again as kErrInputFailed with the same text.
        if (HasOperatorReason(e.number)) throw;
        Throw(kErrInputFailed, e.what());
      }
      live_ = MakeAudioInput(config, setup, std::move(stream), env_);
    } else {
      try {
        live_ = MakeRecordingInput(config, setup, env_);
      } catch (const Error& e) {
        if (HasOperatorReason(e.number)) throw;
        Throw(kErrInputFailed, e.what());
      }
    }
    break;
  }
  // Arming restarts the simulated timeline: unread scans are counted from now, starting at zero.
  armed_ = true;
  armedAt_ = env_->Now();
  consumed_ = 0;
  feedScans_ = static_cast<int>(acquisition_.scansPerBlock_);
  feedPos_ = feedScans_;  // the next read takes a new block
  // A zeroed block of scans-per-block times kFeedInputs values, filled on the first read.
  feedBlock_.assign(static_cast<std::size_t>(feedScans_) * kFeedInputs, 0.0f);
}

void DeviceSet::Disarm() {
  env_->Check("DeviceSet.Disarm");
  armed_ = false;
  live_.reset();
}

long DeviceSet::Overruns() const {
  // Overruns, LiveInputs and LiveSource report 0 or an empty text when no live input exists.
  return live_ ? live_->Overruns() : 0;
}

void DeviceSet::TrackTach(long position, double volts, bool rising) {
  env_->Check("DeviceSet.TrackTach");
  // Only stored here; Arm reads these values, so a change takes effect at the next Arm.
  tachPosition_ = position;
  tachVolts_ = volts;
  tachRising_ = rising;
}

int DeviceSet::LiveInputs() const {
  return live_ ? live_->Inputs() : 0;
}

std::string DeviceSet::LiveSource() const {
  return live_ ? live_->What() : std::string();
}

void DeviceSet::NextFeedBlock() {
  const double rate = acquisition_.scanRate_;
  // An environment feed takes precedence. Otherwise a demo machine feed is built on first use and
  // kept for the set's lifetime, across Arm calls.
  if (env_->feed) {
    env_->feed(rate, feedScans_, feedBlock_);
  } else {
    if (!demo_) {
      auto feed = std::make_shared<orvella::sim::MachineFeed>(orvella::sim::DemoMachine(),
                                                              orvella::sim::AnalyserSetup{});
      demo_ = [feed](double r, int n, std::span<float> out) { feed->NextBlock(r, n, out); };
    }
    demo_(rate, feedScans_, feedBlock_);
  }
  // Reset so that Copy starts at the block's first scan.
  feedPos_ = 0;
}

// ---- system object -----------------------------------------------------------

System::System(std::shared_ptr<Environment> env) : env_(std::move(env)) {}

System::~System() {
  // Sets can outlive the System through shared pointers, so their back pointer is cleared and
  // Index then returns 0.
  for (auto& s : sets_) s->owner_ = nullptr;
}

long System::DeviceSetCount() const {
  env_->Check("System.DeviceSetCount");
  return static_cast<long>(sets_.size());
}

std::shared_ptr<DeviceSet> System::DeviceSetItem(long index) const {
  env_->Check("System.DeviceSet");
  CheckPosition(index, sets_.size(), "device sets");
  return sets_[static_cast<std::size_t>(index - 1)];
}

void System::RemoveDeviceSet(long index) {
  env_->Check("System.RemoveDeviceSet");
  CheckPosition(index, sets_.size(), "device sets");
  sets_[static_cast<std::size_t>(index - 1)]->owner_ = nullptr;
  sets_.erase(sets_.begin() + (index - 1));
}

void System::ClearDeviceSets() {
  env_->Check("System.ClearDeviceSets");
  for (auto& s : sets_) s->owner_ = nullptr;
  sets_.clear();
}

std::shared_ptr<DeviceSet> System::AddDeviceSet() {
  env_->Check("System.AddDeviceSet");
  sets_.push_back(std::make_shared<DeviceSet>(env_, this));
  return sets_.back();
}

void System::Close() {
  env_->Check("System.Close");
  for (auto& s : sets_) {
    // Disarms every set directly, without the Disarm gate check, and keeps the sets and their
    // opened devices.
    s->armed_ = false;
    s->live_.reset();
  }
}

void System::Save(const std::string& path, const std::vector<std::shared_ptr<DeviceSet>>& sets) {
  pugi::xml_document doc;
  auto root = doc.append_child("acqlink-configuration");
  root.append_attribute("version") = 1;
  // Only devices in a set's opened list are saved, each with its current module layout; channel
  // settings are not written.
  for (const auto& set : sets) {
    auto node = root.append_child("deviceset");
    for (const auto& d : set->opened_) {
      auto dev = node.append_child("device");
      dev.append_attribute("name") = d->name_.c_str();
      dev.append_attribute("kind") = static_cast<long long>(d->kind_);
      WriteModules(dev, d->Layout());
    }
  }
  SaveDocument(doc, path);
}

void System::SaveConfiguration(const std::string& path) {
  env_->Check("System.SaveConfiguration");
  Save(path, sets_);
}

void System::saveAcq(const std::string& path, long index) {
  env_->Check("System.saveAcq");
  CheckPosition(index, sets_.size(), "device sets");
  // Saves the single set at this 1-based index, in the same format.
  Save(path, {sets_[static_cast<std::size_t>(index - 1)]});
}

void System::LoadConfiguration(const std::string& path) {
  env_->Check("System.LoadConfiguration");
  pugi::xml_document doc;
  LoadDocument(doc, path);
  const auto root = doc.child("acqlink-configuration");
  if (!root) Throw(kErrFile, path + ": not a saved configuration");
  std::vector<std::shared_ptr<DeviceSet>> sets;
  // All sets are built before anything changes, so a throw while loading leaves the current sets
  // as they were.
  for (auto node : root.children("deviceset")) {
    auto set = std::make_shared<DeviceSet>(env_, this);
    for (auto dev : node.children("device")) {
      // A missing kind reads as -1 and is refused.
      const long kind = dev.attribute("kind").as_llong(-1);
      if (kind < 0) Throw(kErrFile, path + ": a device needs a kind");
      // The loaded device goes straight into the opened list with its saved layout. There is no
      // Prepare or Open, and no match against the devices file.
      auto device = std::make_shared<Device>(env_, set, dev.attribute("name").as_string(), kind);
      device->TakeLayout(ReadModules(dev));
      set->opened_.push_back(device);
    }
    sets.push_back(std::move(set));
  }
  // The old sets are detached before the new ones take their place.
  ClearDeviceSets();
  sets_ = std::move(sets);
}

}  // namespace acqlink
