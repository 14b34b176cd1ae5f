// The hardware profiles against the acquisition library: a channel's
// RangeIndex is passed to the device as its range number, so a profile's
// range list must be the device's, in the same order.
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/core/DeviceSelection.h"
#include "model/HardwareProfile.h"
#include "sim/acqlink/acqlink.h"

namespace orvella {
namespace {

static_assert(kKindTarvik90N == acqlink::kTarvik90N);
static_assert(kKindSurgent20 == acqlink::kSurgent20);
static_assert(kKindSurgent20E == acqlink::kSurgent20E);
static_assert(kKindPellix3 == acqlink::kPellix3);
static_assert(kKindPellix5 == acqlink::kPellix5);
static_assert(kKindModuleSx3 == acqlink::kModuleSx3);
static_assert(kKindModuleSx7 == acqlink::kModuleSx7);

TEST(HardwareProfileDevices, RangesAreThoseTheDevicesOffer) {
  int checked = 0;
  for (const auto& p : HardwareProfiles()) {
    if (p.path != AcquisitionPath::DeviceObject) continue;
    const long module = p.expansionModuleKind != 0 ? p.expansionModuleKind : acqlink::kModuleDirect;
    for (long kind : p.deviceKinds) {
      SCOPED_TRACE(::testing::Message() << "hardware " << p.hardware << " kind " << kind);
      EXPECT_EQ(std::vector<double>(p.ranges.begin(), p.ranges.end()),
                acqlink::RangesOf(kind, module));
      ++checked;
    }
  }
  EXPECT_EQ(checked, 7);
}

// The selection window offers exactly the devices some hardware accepts.
TEST(HardwareProfileDevices, SelectionOffersTheKindsOfTheTable) {
  for (long kind : {acqlink::kTarvik90N, acqlink::kSurgent20, acqlink::kSurgent20E,
                    acqlink::kPellix3, acqlink::kPellix5, acqlink::kLogger16, 0L, -1L}) {
    EXPECT_EQ(IsSupportedDeviceKind(kind), IsHardwareDeviceKind(kind)) << kind;
  }
}

}  // namespace
}  // namespace orvella
