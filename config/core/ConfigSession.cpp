/*
 * Keeps a working copy of the project's channel table and analyser settings for the configuration
 * dialog, and writes it back only in Apply. The constructor copies the records and turns each
 * EUPerVolt into mV/EU. It also snapshots the IEPE flags, the high-pass option and the hardware,
 * then snaps the stored rate and block size to the current hardware profile's lists. Every list
 * getter reads the profile through Profile(), so a hardware change must be followed by
 * SelectFrequency and then SelectLines. Apply checks the channel types, converts the sensitivities
 * back, copies the working copy into the model and compares it with the snapshots to decide what
 * else the program must do.
 */
#include "config/core/ConfigSession.h"

#include <algorithm>
#include <cmath>

#include "model/BlockGeometry.h"
#include "model/HardwareProfile.h"
#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella {

// Stops at the first profile without a list name, so profiles after it are never offered. The
// names before it keep their order, so a box index is the profile's position.
std::vector<std::string> HardwareListNames() {
  std::vector<std::string> names;
  for (const auto& p : HardwareProfiles()) {
    if (p.listName == nullptr) break;
    names.emplace_back(p.listName);
  }
  return names;
}

// The same formula serves both directions because 1000 / (1000 / x) = x: 10 EU/V shows as 100
// mV/EU and goes back as 10 EU/V.
double MilliVoltsPerEU(double euPerVolt) {
  return euPerVolt == 0 ? 0 : 1000.0 / euPerVolt;
}

ConfigSession::ConfigSession(Project& m)
    : Channels(m.ProjectSetup.Channels),
      Analyzer(m.ProjectSetup.Analyzer),
      ResponseChannels(m.RunData.ResponseChannels),
      PlaneCount(m.RunData.PlaneCount),
      m_(m) {
  // Channel slots are used from 1 to kChannels; slot 0 is not touched.
  for (int ch = 1; ch <= kChannels; ++ch) {
    Channels.EUPerVolt[ch] = MilliVoltsPerEU(Channels.EUPerVolt[ch]);
    iepeSnapshot_[ch] = Channels.IepeOn[ch];
  }
  highPassSnapshot_ = Analyzer.HighPassOption;
  hardwareSnapshot_ = Analyzer.Hardware;
  // The stored tach channel is kept only when it lies in range and its type is Tach; otherwise
  // TachShown starts at 0 before FollowFirstTach runs.
  TachShown = m.TachChannel;
  if (TachShown < 1 || TachShown > kChannels || Channels.ChannelType[TachShown] != kTach) {
    TachShown = 0;
    FollowFirstTach();
  }
  // Frequency must be snapped first: LinesList filters its offers on AnalysisRate, so the lines
  // choice depends on the final rate.
  SelectFrequency();
  SelectLines();
}

// --- Acquisition tab ---------------------------------------------------

const HardwareProfile& ConfigSession::Profile() const {
  return HardwareProfileOf(Analyzer.Hardware);
}

int ConfigSession::HardwareIndex() const {
  // -1 makes the hardware box select no entry, so its placeholder (HardwareText) shows instead.
  return Profile().listName != nullptr ? static_cast<int>(Analyzer.Hardware) : -1;
}

std::string ConfigSession::HardwareText() const {
  const auto& p = Profile();
  if (p.listName != nullptr) return p.listName;
  if (p.Known()) return std::string(p.reportName) + " (not offered; choose to change)";
  return "Unknown hardware " + std::to_string(Analyzer.Hardware) + " (choose to change)";
}

std::vector<double> ConfigSession::FrequencyList() const {
  const auto list = Profile().frequencies;
  return {list.begin(), list.end()};
}

std::vector<int> ConfigSession::LinesList() const {
  std::vector<int> lines;
  // An offer with onlyAboveHz 0 is always listed; otherwise the rate must be strictly above it. An
  // offer at 5000 is hidden at 5000 Hz and shown at 10000 Hz.
  for (const auto& offer : Profile().lines)
    if (offer.onlyAboveHz == 0 || Analyzer.AnalysisRate > offer.onlyAboveHz)
      lines.push_back(offer.lines);
  return lines;
}

std::vector<double> ConfigSession::RangeList() const {
  const auto list = Profile().ranges;
  return {list.begin(), list.end()};
}

// Takes the last entry not above the stored rate, or entry 0 when every entry is above it, and
// writes that entry back. With {500, 1000, 2000}, a rate of 1500 gives index 1 and a rate of 1000;
// a rate of 100 gives index 0 and 500.
int ConfigSession::SelectFrequency() {
  const auto list = FrequencyList();
  int index = 0;
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    if (list[i] <= Analyzer.AnalysisRate) index = i;
  Analyzer.AnalysisRate = list[index];
  return index;
}

// Works like SelectFrequency, but BlockSize holds samples while the list holds lines, so each
// entry is compared through SamplesOfLines.
int ConfigSession::SelectLines() {
  const auto list = LinesList();
  int index = 0;
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    if (SamplesOfLines(list[i]) <= Analyzer.BlockSize) index = i;
  Analyzer.BlockSize = static_cast<Long>(SamplesOfLines(list[index]));
  return index;
}

std::vector<std::string> ConfigSession::PlanesList() const {
  std::vector<std::string> list;
  const int n = ResponseCount();
  for (int i = 1; i <= n; ++i) list.push_back(FormatStr(i));
  return list;
}

int ConfigSession::PlanesIndex() const {
  // PlaneCount 0 stands for all response channels; the list starts at "1", hence the minus one.
  const int planes = PlaneCount == 0 ? ResponseCount() : PlaneCount;
  return planes - 1;
}

bool ConfigSession::HardwareFramesVisible() const {
  return Profile().filterAndOverloadOptions;
}

// A hardware change resets the high-pass option to the profile's default and resets the ranges,
// then snaps rate and lines to the new lists in that order.
void ConfigSession::cmbHardware_Click(int index) {
  Analyzer.Hardware = index;
  Analyzer.HighPassOption = Profile().defaultHighPassOption;
  ResetRanges();
  SelectFrequency();
  SelectLines();
}

void ConfigSession::cmbAFreq_Click(double hz) {
  Analyzer.AnalysisRate = hz;
  // Lines are re-snapped only on profiles whose lines list depends on the rate.
  if (Profile().LinesFollowRate()) SelectLines();
}

void ConfigSession::cmbBSize_Click(int lines) {
  Analyzer.BlockSize = static_cast<Long>(SamplesOfLines(lines));
}

bool ConfigSession::SetAverages(const std::string& text) {
  // The value is rounded before the check, so "2.6" is stored as 3 and "0.4" is refused. Both 1
  // and 50 are accepted, and the negated test also refuses NaN.
  const double v = std::nearbyint(LeadingNumber(text));
  if (!(v >= 1 && v <= 50)) {
    m_.ui().ShowMessage("1 < Number of Averages < 50\nInvalid Value Entered.");
    return false;
  }
  Analyzer.Averages = static_cast<Integer>(v);
  return true;
}

void ConfigSession::SetWindow(int index) {
  Analyzer.FFTWindow = static_cast<Integer>(index);
}

bool ConfigSession::CommitOverload(const std::string& text) {
  const double v = LeadingNumber(text);
  // 50 and 100 are both accepted; the value is not rounded.
  if (!(v >= 50 && v <= 100)) {
    m_.ui().ShowMessage("50 < Value < 100\nInvalid Overload Level Percentage.");
    return false;
  }
  Analyzer.OverloadPercent = static_cast<Single>(v);
  return true;
}

std::string ConfigSession::OverloadText() const {
  return FormatPattern(Analyzer.OverloadPercent, "###0.0");
}

std::string ConfigSession::CutoffText(int column) const {
  const Single v = column == 0   ? Analyzer.CutoffNone
                   : column == 1 ? Analyzer.CutoffSingle
                                 : Analyzer.CutoffDouble;
  return FormatMagnitude(v);
}

void ConfigSession::CommitCutoff(int column, const std::string& text) {
  const double v = LeadingNumber(text);
  // A negative cutoff, or one at or above the analysis rate, is dropped without a message. A
  // column other than 0 to 2 changes nothing.
  if (!(v >= 0 && v < Analyzer.AnalysisRate)) return;
  const auto hz = static_cast<Single>(v);
  if (column == 0) Analyzer.CutoffNone = hz;
  if (column == 1) Analyzer.CutoffSingle = hz;
  if (column == 2) Analyzer.CutoffDouble = hz;
}

// t is the block length in seconds and n the samples per block. The lowest RPM, 120 / t, gives two
// revolutions per block; the highest gives n / 24 samples... 24 samples per revolution. With t =
// 0.5 and n = 2048 this is 240 to 10240 RPM, 2 Hz resolution, and 2 s with 4 averages.
std::string ConfigSession::DerivedText() const {
  const auto g = GeometryOf(Analyzer);
  const double n = static_cast<double>(g.samples);
  const auto t = static_cast<Single>(g.blockSeconds);
  std::string s = "NOTE:  \n";
  s += " Valid RPM Range:                   " + FormatPattern(120 / t, "#####0.") + " - " +
       FormatPattern(60 * n / 24 / t, "#####0.") + " RPM\n";
  s += " Acquisition Time (per datablock):  " + FormatMagnitude(t) + " Seconds\n";
  s += " Acquisition Time (w/ Averaging):   " + FormatMagnitude(Analyzer.Averages * t) +
       " Seconds\n";
  s += " Frequency Resolution:              " + FormatMagnitude(1 / t) + " Hz";
  return s;
}

int ConfigSession::TachCount() const {
  int n = 0;
  // Each comparison adds 1 when true.
  for (int ch = 1; ch <= kChannels; ++ch) n += Channels.ChannelType[ch] == kTach;
  return n;
}

int ConfigSession::ResponseCount() const {
  int n = 0;
  for (int ch = 1; ch <= kChannels; ++ch) {
    const int type = Channels.ChannelType[ch];
    // Any type other than Tach and Unused counts as a response channel.
    n += type != kTach && type != kUnused;
  }
  return n;
}

bool ConfigSession::Apply(ConfigHooks& hooks) {
  const int tachs = TachCount(), responses = ResponseCount();
  // The checks run in order, so only the first failure is reported: no tach, then more than one,
  // then no response.
  const char* refusal = tachs == 0       ? "A Tach Input Channel must be configured."
                        : tachs > 1      ? "Only 1 Tach Input Channel can be configured."
                        : responses == 0 ? "A Response Input Channel must be configured."
                                         : nullptr;
  if (refusal != nullptr) {
    m_.ui().ShowMessage(refusal, MessageIcon::Exclamation);
    return false;
  }
  // The change record is created once and kept across later applies; hardwareReinit is only ever
  // set to true, so a later apply cannot clear an earlier request.
  if (!applied_) applied_ = ConfigChange{};
  ResponseChannels = static_cast<Integer>(responses);
  // Clamps a plane count left over from a larger table; 0 (all planes) stays 0.
  if (PlaneCount > responses) PlaneCount = static_cast<Integer>(responses);

  auto& channels = m_.ProjectSetup.Channels;
  // A channel that becomes a response channel is shown in the plots at once
  // (its plot button on); the operator can still switch it off.
  const auto isResponse = [](int type) { return type != kTach && type != kUnused; };
  // This must run before the copy below, while the model still holds the old types to compare
  // with.
  for (int ch = 1; ch <= kChannels; ++ch)
    if (!isResponse(channels.ChannelType[ch]) && isResponse(Channels.ChannelType[ch]))
      m_.WindowLayout.PlotChannel[ch] = 1;
  channels = Channels;
  // Only the model gets EU/V back; the working copy keeps mV/EU, so the dialog can go on editing
  // after Apply.
  for (int ch = 1; ch <= kChannels; ++ch)
    channels.EUPerVolt[ch] = MilliVoltsPerEU(Channels.EUPerVolt[ch]);
  // The reserved tail of the analyser record is not the dialog's to change.
  const auto reserved = m_.ProjectSetup.Analyzer.Reserved4;
  m_.ProjectSetup.Analyzer = Analyzer;
  m_.ProjectSetup.Analyzer.Reserved4 = reserved;
  // Only the two procedure fields the dialog edits go back: the run results
  // in RunData may have been updated by acquisition while it was open.
  m_.RunData.ResponseChannels = ResponseChannels;
  m_.RunData.PlaneCount = PlaneCount;

  // These run on the model after it holds the new set-up.
  UpdateDerivedFactors(m_);
  ResizeBlocks(m_);

  bool iepeChanged = false;
  // The snapshots are never refreshed, so every Apply compares with the values from when the
  // dialog opened. ForgetDeviceConfig is called on each Apply while the hardware differs from the
  // opening one.
  for (int ch = 1; ch <= kChannels; ++ch) iepeChanged |= Channels.IepeOn[ch] != iepeSnapshot_[ch];
  if (iepeChanged || Analyzer.HighPassOption != highPassSnapshot_) applied_->hardwareReinit = true;
  if (Analyzer.Hardware != hardwareSnapshot_) hooks.ForgetDeviceConfig(m_);

  // The set-up is applied even when it could not be stored; the operator
  // has been told.
  SaveProjectParts(m_, {1, 2});
  return true;
}

}  // namespace orvella
