// What the program knows about each acquisition hardware (the Hardware value
// of the analyser set-up, 0..6), one row per hardware in one table. Every
// per-hardware rule (channel count, full-scale ranges, the lists the
// configuration dialog offers, which controls apply, the acquisition path,
// the transfer buffer, the device kinds that belong to it) reads its row, so
// no code asks "is this hardware N?".
//
// A Hardware value outside the table (a damaged file before its repair, a
// value set by hand) gets the unknown profile: eight channels, no ranges,
// no acquisition path, and otherwise the rules' general case.
#pragma once

#include <span>

namespace orvella {

// The hardware a new project (and a repaired one) uses.
constexpr long kDefaultHardware = 2;

// How blocks reach the acquisition cycle.
enum class AcquisitionPath { None, FrontEnd, DeviceObject };

// Device kinds of the acquisition-object library, as the library numbers them.
constexpr long kKindTarvik90N = 1038;
constexpr long kKindSurgent20 = 4096;
constexpr long kKindSurgent20E = 32768;
constexpr long kKindPellix3 = 1054;
constexpr long kKindPellix5 = 1055;
// Expansion module kinds of the Surgent devices.
constexpr long kKindModuleSx3 = 1114140;
constexpr long kKindModuleSx7 = 1114147;

// A spectral-lines entry of the configuration dialog, offered always
// (onlyAboveHz 0) or only while the analysis span is above onlyAboveHz.
struct LinesOffer {
  int lines = 0;
  double onlyAboveHz = 0;
};

struct HardwareProfile {
  long hardware = -1;           // the Hardware value; -1 for the unknown profile
  const char* reportName = "";  // in the configuration report
  // In the configuration dialog's hardware list (its index is the Hardware
  // value); nullptr when the list does not offer it.
  const char* listName = nullptr;

  int channels = 8;                  // channel rows and acquired inputs
  std::span<const double> ranges{};  // full-scale volts; RangeIndex indexes this list
  bool rangeListShown = true;        // the dialog shows the range list to choose from
  double defaultFullScale = 5;       // volts of a new project's channels
  // The one range is fixed: every channel reads it back on load, the dialog
  // does not edit it, a new project's channels take RangeIndex 0.
  bool fixedRange = false;
  long defaultRangeIndex = 0;       // a channel's range after a hardware change
  long displacementRangeIndex = 0;  // the same for a Displacement channel
  // Choosing 25 V switches the channel's IEPE off and its coupling to DC.
  bool dcOnTwentyFiveVolts = false;
  // On 25 V, IEPE cannot be switched on and DC cannot be switched to AC.
  bool twentyFiveVoltsLocked = false;
  bool iepeAndCoupling = true;  // per-channel IEPE and coupling switches exist
  bool lastChannelWithoutIepe = false;
  // The high-pass coupling filter and overload detection options apply.
  bool filterAndOverloadOptions = false;
  long defaultHighPassOption = 1;  // taken when the hardware is chosen

  std::span<const double> frequencies{};  // analysis spans offered, Hz
  std::span<const LinesOffer> lines{};    // spectral lines offered

  AcquisitionPath path = AcquisitionPath::None;
  // Front-end path: initialised for sixteen channels (otherwise for eight).
  bool frontEndSixteen = false;
  // Acquisition-object path: the device kinds that are this hardware, and
  // the kind every expansion module must be (0: no rule).
  std::span<const long> deviceKinds{};
  long expansionModuleKind = 0;
  // The transfer buffer holds k times a second of blocks, k = 1 plus the
  // number of steps v = k v (k = 2, 3 ...) that bring the scan rate v to
  // this many scans per second (0: no such rule, k = 1).
  float bufferScanRateFloor = 0;

  bool Known() const { return hardware >= 0; }
  bool FrontEnd() const { return path == AcquisitionPath::FrontEnd; }
  bool AcceptsDeviceKind(long kind) const;
  // The lines list changes with the analysis span.
  bool LinesFollowRate() const;
};

// The profile of a Hardware value; the unknown profile outside the table.
const HardwareProfile& HardwareProfileOf(long hardware);
// Every known profile, Hardware 0 first.
std::span<const HardwareProfile> HardwareProfiles();
// A device kind that belongs to some hardware of the table.
bool IsHardwareDeviceKind(long kind);

}  // namespace orvella
