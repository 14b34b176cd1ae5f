#include "model/Project.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/BlockGeometry.h"
#include "model/HardwareProfile.h"
#include "model/Units.h"
#include "model/Version.h"

namespace orvella {

const std::array<const char*, 5> ChannelTypeNames = {"Acceleration", "Velocity", "Displacement",
                                                     "Tach", "Unused"};
const std::array<const char*, 3> IntegrationNames = {"None", "Single", "Double"};
const std::array<const char*, 4> IntegrationUnitNames = {"g -> ips -> mils", "g -> ips -> in",
                                                         "g -> mm/s -> micr", "g -> mm/s -> mm"};
const std::array<const char*, 4> WindowNames = {"None", "Hanning", "Flat Top", "Blackman Harris"};
const std::array<Single, 3> FlatTopCoeffs = {0.28106391f, 0.52089721f, 0.19803990f};

std::string ChannelTypeName(int type) {
  if (type >= 0 && type <= 2) return ChannelTypeNames[type];
  if (type == kTach || type == kUnused) return ChannelTypeNames[type - 2];
  return {};
}

namespace {
// What a model shows while no acquisition owner is attached: nothing runs.
const RunState kIdleRun;
}  // namespace

Project::Project(Operator& ui, FileStore& files, Clock& clock, std::string programFolder)
    : ProgramFolder(std::move(programFolder)),
      ui_(&ui),
      files_(&files),
      clock_(&clock),
      run_(&kIdleRun) {}

void Project::AttachRunState(const RunState* run) {
  run_ = run != nullptr ? run : &kIdleRun;
}

std::string DefaultProgramFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : ".") + "/.local/share";
  }
  return base + "/orvella";
}

int SlotOfStep(int step) {
  return static_cast<int>(std::nearbyint(step / 2.0));
}

void StampVersion(Integer& major, Integer& minor, Integer& revision) {
  major = kVersionMajor;
  minor = kVersionMinor;
  revision = kVersionRevision;
}

int ChannelCountFor(int hardware) {
  return HardwareProfileOf(hardware).channels;
}

std::span<const double> HardwareRanges(int hardware) {
  return HardwareProfileOf(hardware).ranges;
}

namespace {

double DefaultFullScale(long hardware) {
  return HardwareProfileOf(hardware).defaultFullScale;
}

std::string NumberedName(const char* prefix, int ch) {
  return std::string(prefix) + FormatPattern(ch, "##");
}

}  // namespace

void SetProjectDefaults(Project& m) {
  auto& rd = m.RunData;
  rd.PlaneCount = 1;
  rd.ResponseChannels = 1;
  for (auto& tw : rd.TrialWeights) tw.KeepTrialWeight = kTrue;

  auto& a = m.ProjectSetup.Analyzer;
  a.Averages = 5;
  a.BlockSize = kDefaultBlockSize;
  a.AnalysisRate = 1000;
  a.FFTWindow = 1;
  a.Reserved1 = 100000.0f;
  a.Reserved2 = 32766.0f;
  a.Reserved3 = 100;
  a.CutoffSingle = 5.0f;
  a.CutoffDouble = 15.0f;
  a.CutoffNone = 3.0f;
  a.HighPassOption = 1;
  a.Hardware = kDefaultHardware;
  // The level a load gives a project that has none, so that a new project
  // shows what its file reads back as.
  a.OverloadPercent = 90.0f;
  for (int i = 1; i <= 5; ++i) {
    a.CommentDate[i] = 0;
    a.CommentLine[i] = "";
  }
  a.MachinePicture = "";

  auto& p = m.ProjectSetup.Planes;
  for (int i = 1; i <= 8; ++i) {
    p.LocationMode[i] = 0;
    p.LocationCount[i] = 10;
    p.LocationOffset[i] = 0;
  }

  auto& c = m.ProjectSetup.Channels;
  c.ChannelType[1] = kTach;
  c.ChannelType[2] = kAcceleration;
  for (int ch = 3; ch <= 8; ++ch) c.ChannelType[ch] = kUnused;

  const bool rangeIndexed = HardwareProfileOf(a.Hardware).fixedRange;
  for (int ch = 1; ch <= 8; ++ch) {
    switch (c.ChannelType[ch]) {
      case kAcceleration:
        c.ChannelName[ch] = NumberedName("Acceleration ", ch);
        c.RangeLow[ch] = 0;
        c.RangeHigh[ch] = 2.0;
        c.EUName[ch] = "g's";
        c.EUPerVolt[ch] = 10.0;
        c.SensorAngle[ch] = 0;
        c.FullScaleVolts[ch] = DefaultFullScale(a.Hardware);
        if (rangeIndexed) c.RangeIndex[ch] = 0;
        c.Integration[ch] = 2;
        c.Coupling[ch] = 1;
        break;
      case kTach:
        c.ChannelName[ch] = "Tach";
        c.RangeLow[ch] = 0;
        c.RangeHigh[ch] = 5000;
        c.EUName[ch] = "RPM";
        c.EUPerVolt[ch] = 1.0;
        c.SensorAngle[ch] = 0;
        c.FullScaleVolts[ch] = DefaultFullScale(a.Hardware);
        if (rangeIndexed) c.RangeIndex[ch] = 0;
        c.Coupling[ch] = 1;
        c.PulsesPerRev[ch] = 1.0f;
        c.TriggerVolts[ch] = -1.0;
        c.TriggerSlope[ch] = 0;
        c.RotationDir[ch] = 0;
        break;
      case kUnused:
        c.ChannelName[ch] = NumberedName("Unused ", ch);
        c.EUPerVolt[ch] = 1.0;
        c.RangeLow[ch] = 0;
        c.RangeHigh[ch] = 1.0;
        c.EUName[ch] = "none";
        c.Coupling[ch] = 1;
        break;
      default:
        break;
    }
  }
  ResizeBlocks(m, /*checkTach=*/false);
}

namespace {

// Any value a file can hold, NaN included, fails these tests unless it lies
// within the range the program can work with.
bool Within(double v, double low, double high) {
  return v >= low && v <= high;
}

// Channel quantities (volts, units per volt, degrees, amplitudes) far beyond
// any sensor: a stored value outside this is corrupt.
constexpr double kChannelValueLimit = 1e9;

void RepairChannelValue(double& v, double fallback) {
  if (!Within(v, -kChannelValueLimit, kChannelValueLimit)) v = fallback;
}

}  // namespace

void RepairLoadedProject(Project& m) {
  auto& a = m.ProjectSetup.Analyzer;
  auto& c = m.ProjectSetup.Channels;
  // Values outside their lists or physical ranges (a flipped byte, a value
  // that is not a number) get the new-project value, so nothing downstream
  // ever meets them.
  if (a.FFTWindow < 0 || a.FFTWindow > 3) a.FFTWindow = 1;
  // The analysis frequencies the analysers offer run from 10 to 20000 Hz.
  if (!Within(a.AnalysisRate, 10, 20000)) a.AnalysisRate = 1000;
  if (!Within(a.CutoffSingle, 0, 20000)) a.CutoffSingle = 5.0f;
  if (!Within(a.CutoffDouble, 0, 20000)) a.CutoffDouble = 15.0f;
  if (!(a.CutoffNone >= 0 && a.CutoffNone <= a.CutoffSingle)) a.CutoffNone = 3.0f;
  if (a.HighPassOption < 0 || a.HighPassOption > 1) a.HighPassOption = 0;
  for (int ch = 1; ch <= 8; ++ch) {
    if (c.ChannelType[ch] == 3 || c.ChannelType[ch] == 4) c.ChannelType[ch] = kDisplacement;
    if (c.RangeIndex[ch] < 0) c.RangeIndex[ch] = 0;
    if (c.IepeOn[ch] < 0 || c.IepeOn[ch] > 1) c.IepeOn[ch] = 0;
    if (c.Coupling[ch] < 1 || c.Coupling[ch] > 2) c.Coupling[ch] = 1;
    const int type = c.ChannelType[ch];
    if (type != kAcceleration && type != kVelocity && type != kDisplacement && type != kTach)
      c.ChannelType[ch] = kUnused;
    if (c.Integration[ch] < 0 || c.Integration[ch] > 2) c.Integration[ch] = 0;
    RepairChannelValue(c.EUPerVolt[ch], 1.0);
    RepairChannelValue(c.RangeLow[ch], 0.0);
    RepairChannelValue(c.RangeHigh[ch], 1.0);
    RepairChannelValue(c.RunoutAmp[ch], 0.0);
    RepairChannelValue(c.RunoutPhase[ch], 0.0);
    RepairChannelValue(c.SensorAngle[ch], 0.0);
    RepairChannelValue(c.TriggerVolts[ch], -1.0);
    // Zero or negative counts are left for the acquisition start to refuse.
    if (!std::isfinite(c.PulsesPerRev[ch]) || c.PulsesPerRev[ch] > 1000) c.PulsesPerRev[ch] = 1.0f;
    // NaN compares false with every limit: caught here before the
    // per-hardware rule below.
    if (!Within(c.FullScaleVolts[ch], 0, kChannelValueLimit))
      c.FullScaleVolts[ch] = DefaultFullScale(a.Hardware);
  }
  if (a.OverloadOn < 0 || a.OverloadOn > 1) a.OverloadOn = 0;
  if (!(a.OverloadPercent >= 50 && a.OverloadPercent <= 100)) a.OverloadPercent = 90.0f;
  if (a.UnitsSystem < 0 || a.UnitsSystem > 3) a.UnitsSystem = 0;
  // A hardware with one fixed range reads it back on every channel; on the
  // others a value above the largest range any of them offers is refused.
  const auto& profile = HardwareProfileOf(a.Hardware);
  for (int ch = 1; ch <= 8; ++ch) {
    if (profile.fixedRange) {
      c.FullScaleVolts[ch] = profile.ranges[0];
    } else if (c.FullScaleVolts[ch] > 25) {
      c.FullScaleVolts[ch] = profile.defaultFullScale;
    }
  }
  // The stored block areas hold at most kMaxBlockSamples per channel; a
  // larger block size would overwrite the next run's data and cannot be
  // acquired.
  if (a.BlockSize > kMaxBlockSamples) a.BlockSize = kDefaultBlockSize;
}

void CheckOneTach(Project& m) {
  int count = 0;
  for (int ch = 1; ch <= 8; ++ch) {
    if (m.ProjectSetup.Channels.ChannelType[ch] == kTach) {
      m.TachChannel = static_cast<Integer>(ch);
      ++count;
    }
  }
  if (count != 1) {
    m.ui().ShowMessage(
        "Orvella requires ONE Tach Channel.\nUse the Edit-Configuration menu pulldown to define "
        "ONE "
        "Tach.",
        MessageIcon::Exclamation);
  }
}

BlockGeometry StoredBlockGeometry(const AnalyzerSetup& a) {
  return GeometryOf(std::clamp<long>(a.BlockSize, 0, kMaxBlockSamples), a.AnalysisRate);
}

void RedimBlocks(Project& m, const BlockGeometry& g) {
  m.WaveBlock.Redim(static_cast<std::size_t>(std::max<long>(g.samples, 0)));
  m.SpectrumBlock.Redim(static_cast<std::size_t>(std::max(g.lines, 0)));
}

void ResizeBlocks(Project& m, bool checkTach) {
  if (checkTach) CheckOneTach(m);
  RedimBlocks(m, StoredBlockGeometry(m.ProjectSetup.Analyzer));
}

void ClearRun(Project& m, int slot) {
  if (slot < 0 || slot >= kRunSlots) return;
  auto& r = m.RunData.Results[slot];
  r.RPM = 0;
  r.Amp1x = {};
  r.Phase1x = {};
  r.Overall = {};
  auto& s = m.RunData.Stamps[slot];
  s.RecordedAt = 0;
  s.Milliseconds = 0;
  s.RPM = 0;
  s.Cleared1 = 0;
  s.Cleared2 = 0;
}

void ClearPlaneWeights(Project& m, int plane) {
  if (plane < 1 || plane > 8) return;
  auto& tw = m.RunData.TrialWeights[plane];
  tw.Weight = {};
  tw.Angle = {};
}

void SetStep(Project& m, int direction) {
  auto& rd = m.RunData;
  int step = 0;
  if (direction == 0) {
    for (int k = 0; k < kRunSlots; ++k) ClearRun(m, k);
    for (int p = 1; p <= 8; ++p) ClearPlaneWeights(m, p);
  } else {
    step = rd.CurrentStep + (direction < 0 ? -1 : 1);
  }
  step = std::clamp(step, 0, 2 * rd.PlaneCount + 3);
  rd.CurrentStep = static_cast<Integer>(step);
  m.ui().SetStatus("");
}

void BuildOperationNames(Project& m) {
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  m.OpName.fill({});
  m.OpName[0] = "Initial Run";
  for (int i = 1; i <= planes; ++i) {
    m.OpName[2 * i - 1] = "Trial Weight " + FormatStr(i);
    m.OpName[2 * i] = "Trial Run " + std::to_string(i);
  }
  m.OpName[2 * planes + 1] = "Trial Solution";
  m.OpName[2 * planes + 2] = "Trim Run";
  m.OpName[2 * planes + 3] = "Trim Solution";
  m.ui().OperationNamesChanged();
}

}  // namespace orvella
