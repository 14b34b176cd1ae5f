// The device kinds of the acquisition library that the program opens, and
// how each is opened. The kinds are the library's own names (acqlink.h);
// this table is the one place that says which of them the program accepts.
#pragma once

#include <algorithm>
#include <array>

#include "model/HardwareProfile.h"
#include "sim/acqlink/acqlink.h"

namespace orvella {

// The hardware profiles name the kinds without linking the library: they
// must be the library's numbers.
static_assert(kKindTarvik90N == acqlink::kTarvik90N && kKindSurgent20 == acqlink::kSurgent20 &&
              kKindSurgent20E == acqlink::kSurgent20E && kKindPellix3 == acqlink::kPellix3 &&
              kKindPellix5 == acqlink::kPellix5 && kKindModuleSx3 == acqlink::kModuleSx3 &&
              kKindModuleSx7 == acqlink::kModuleSx7);

// The named sequence renames the device and passes the name as connection
// name and a zero setting before preparing and opening it; the plain one
// only prepares and opens.
enum class OpeningSequence { Named, Plain };

struct DeviceKind {
  long kind;
  OpeningSequence opening;
  // Devices of a layout family compare equal by kind alone.
  bool sameLayoutByKind;
};

inline constexpr std::array<DeviceKind, 7> kOpenedDeviceKinds = {{
    {acqlink::kTarvik90N, OpeningSequence::Named, false},
    {acqlink::kSurgent20, OpeningSequence::Named, false},
    {acqlink::kSurgent20E, OpeningSequence::Named, false},
    {acqlink::kPellix3, OpeningSequence::Plain, true},
    {acqlink::kPellix5, OpeningSequence::Plain, true},
    // Sound-card inputs and recordings: analysers of no hardware of their
    // own, taken by the eight-channel acquisition-object path.
    {acqlink::kAudioInterface, OpeningSequence::Named, false},
    {acqlink::kRecording, OpeningSequence::Named, false},
}};

inline const DeviceKind* FindDeviceKind(long kind) {
  const auto* it = std::find_if(kOpenedDeviceKinds.begin(), kOpenedDeviceKinds.end(),
                                [kind](const DeviceKind& k) { return k.kind == kind; });
  return it != kOpenedDeviceKinds.end() ? it : nullptr;
}

// Kinds the selection window lists and the program opens.
inline bool IsSupportedDeviceKind(long kind) {
  return FindDeviceKind(kind) != nullptr;
}

inline bool OpensWithName(long kind) {
  const auto* k = FindDeviceKind(kind);
  return k != nullptr && k->opening == OpeningSequence::Named;
}

}  // namespace orvella
