/*
 * Holds the fixed per-hardware table and its lookups. Each row is a constexpr HardwareProfile
 * whose spans point into the static arrays above, so every profile and the lists it offers last
 * for the whole program. HardwareProfileOf picks a row by position and falls back to
 * kUnknownProfile. The device-kind queries scan the rows' deviceKinds lists.
 */
#include "model/HardwareProfile.h"

#include <algorithm>
#include <array>

namespace orvella {

namespace {

// The front-end ranges run upwards and the device lists downwards, so one RangeIndex means
// different volts per hardware. Index 11 here is 20 V, while index 1 of kWideRanges is 5 V.
constexpr std::array<double, 13> kFrontEndRanges = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,
                                                    2,    5,    10,   15,  20,  25};
constexpr std::array<double, 9> kWideRanges = {25, 5, 2.5, 1, 0.5, 0.25, 0.1, 0.05, 0.025};
// This list has no 25 V entry, so the row using it leaves dcOnTwentyFiveVolts and
// twentyFiveVoltsLocked off.
constexpr std::array<double, 8> kNarrowRanges = {5, 2.5, 1, 0.5, 0.25, 0.1, 0.05, 0.025};
constexpr std::array<double, 1> kTenVolts = {10};
// Single-entry lists for the fixed-range Pellix rows, whose channels use RangeIndex 0.
constexpr std::array<double, 1> kFortyVolts = {40};

constexpr std::array<double, 19> kFrontEndSpans = {10,    20,    50,    100,   200,  500,  800,
                                                   1000,  1600,  2000,  4000,  5000, 6000, 8000,
                                                   10000, 12000, 14000, 16000, 18000};
constexpr std::array<double, 11> kDeviceSpans = {10,   20,   50,   100,   200,  500,
                                                 1000, 2000, 5000, 10000, 20000};
// Also what a hardware outside the table is offered.
constexpr std::array<double, 20> kPellixSpans = {10,    20,    50,    100,   200,   500,  800,
                                                 1000,  1500,  2000,  4000,  5000,  6000, 8000,
                                                 10000, 12000, 14000, 16000, 18000, 20000};

constexpr std::array<LinesOffer, 5> kAllLines = {
    {{200, 0}, {400, 0}, {800, 0}, {1600, 0}, {3200, 0}}};
// The 1600-line entry is offered only above 1500 Hz, and 3200 lines are not offered at all. This
// is the only list with a non-zero onlyAboveHz, so LinesFollowRate holds for hardware 1 alone.
constexpr std::array<LinesOffer, 4> kSixteenChannelLines = {
    {{200, 0}, {400, 0}, {800, 0}, {1600, 1500}}};

constexpr std::array<long, 1> kTarvikKinds = {kKindTarvik90N};
// Both Surgent rows use these kinds and are told apart by expansionModuleKind, so a device kind
// alone does not choose between hardware 3 and 4.
constexpr std::array<long, 2> kSurgentKinds = {kKindSurgent20, kKindSurgent20E};
constexpr std::array<long, 1> kPellix3Kinds = {kKindPellix3};
constexpr std::array<long, 1> kPellix5Kinds = {kKindPellix5};

// One row per Hardware value, in order. Fields left out keep the defaults of
// HardwareProfile.
constexpr std::array<HardwareProfile, 7> kProfiles = {{
    {.hardware = 0,
     .reportName = "Tarvik Corvane 4 or 8 Channel",
     .listName = "TK-Corvane 8 Channel",
     .ranges = kFrontEndRanges,
     .defaultRangeIndex = 11,  // 20 V
     .displacementRangeIndex = 11,
     .iepeAndCoupling = false,
     .frequencies = kFrontEndSpans,
     .lines = kAllLines,
     .path = AcquisitionPath::FrontEnd},
    {.hardware = 1,
     .reportName = "Tarvik Corvane 16 Channel",
     .listName = "TK-Corvane 16 Channel",
     .ranges = kFrontEndRanges,
     .defaultRangeIndex = 11,  // 20 V
     .displacementRangeIndex = 11,
     .iepeAndCoupling = false,
     .frequencies = kFrontEndSpans,
     .lines = kSixteenChannelLines,
     .path = AcquisitionPath::FrontEnd,
     .frontEndSixteen = true},
    {.hardware = 2,
     .reportName = "Tarvik 90N",
     .listName = "Tarvik 90N",
     .ranges = kWideRanges,
     .defaultRangeIndex = 1,       // 5 V
     .displacementRangeIndex = 0,  // 25 V
     .dcOnTwentyFiveVolts = true,
     .twentyFiveVoltsLocked = true,
     .filterAndOverloadOptions = true,
     .frequencies = kDeviceSpans,
     .lines = kAllLines,
     .path = AcquisitionPath::DeviceObject,
     .deviceKinds = kTarvikKinds},
    {.hardware = 3,
     .reportName = "Surgent 20 with SX-7",
     .listName = "Surgent 20 with SX-7",
     .ranges = kWideRanges,
     .defaultRangeIndex = 1,       // 5 V
     .displacementRangeIndex = 0,  // 25 V
     .dcOnTwentyFiveVolts = true,
     .filterAndOverloadOptions = true,
     .frequencies = kDeviceSpans,
     .lines = kAllLines,
     .path = AcquisitionPath::DeviceObject,
     .deviceKinds = kSurgentKinds,
     .expansionModuleKind = kKindModuleSx7},
    {.hardware = 4,
     .reportName = "Surgent 20 with SX-3",
     .listName = "Surgent 20 with SX-3",
     .ranges = kNarrowRanges,
     .filterAndOverloadOptions = true,
     .frequencies = kDeviceSpans,
     .lines = kAllLines,
     .path = AcquisitionPath::DeviceObject,
     .deviceKinds = kSurgentKinds,
     .expansionModuleKind = kKindModuleSx3},
    {.hardware = 5,
     .reportName = "Pellix 3",
     .channels = 4,
     .ranges = kTenVolts,
     .defaultFullScale = 10,
     .fixedRange = true,
     .frequencies = kPellixSpans,
     .lines = kAllLines,
     .path = AcquisitionPath::DeviceObject,
     .deviceKinds = kPellix3Kinds,
     .bufferScanRateFloor = 27000},
    {.hardware = 6,
     .reportName = "Pellix 5",
     .channels = 5,
     .ranges = kFortyVolts,
     .rangeListShown = false,
     .defaultFullScale = 40,
     .fixedRange = true,
     .lastChannelWithoutIepe = true,
     .defaultHighPassOption = 0,
     .frequencies = kPellixSpans,
     .lines = kAllLines,
     .path = AcquisitionPath::DeviceObject,
     .deviceKinds = kPellix5Kinds,
     .bufferScanRateFloor = 27000},
}};

// A Hardware value outside the table: the general case of every rule.
constexpr HardwareProfile kUnknownProfile = {.frequencies = kPellixSpans, .lines = kAllLines};

}  // namespace

// Linear search. An empty deviceKinds list, as in the front-end rows and the unknown profile,
// accepts no kind.
bool HardwareProfile::AcceptsDeviceKind(long kind) const {
  return std::find(deviceKinds.begin(), deviceKinds.end(), kind) != deviceKinds.end();
}

bool HardwareProfile::LinesFollowRate() const {
  return std::any_of(lines.begin(), lines.end(),
                     [](const LinesOffer& o) { return o.onlyAboveHz != 0; });
}

const HardwareProfile& HardwareProfileOf(long hardware) {
  // Indexes the table by position, so row i must carry hardware i. A negative or too-large value,
  // such as 7, returns kUnknownProfile. The reference points into static storage and stays valid.
  return hardware >= 0 && hardware < static_cast<long>(kProfiles.size())
             ? kProfiles[static_cast<std::size_t>(hardware)]
             : kUnknownProfile;
}

std::span<const HardwareProfile> HardwareProfiles() {
  return kProfiles;
}

bool IsHardwareDeviceKind(long kind) {
  // True when any row accepts the kind; kKindSurgent20E, for example, is accepted by rows 3 and 4.
  // The unknown profile is not searched.
  return std::any_of(kProfiles.begin(), kProfiles.end(),
                     [kind](const HardwareProfile& p) { return p.AcceptsDeviceKind(kind); });
}

}  // namespace orvella
