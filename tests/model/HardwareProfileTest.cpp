// The hardware profile table: rows found by their Hardware value, the
// unknown profile outside it, and the invariants every rule that reads a
// row relies on.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/BlockGeometry.h"
#include "model/HardwareProfile.h"

namespace orvella {
namespace {

TEST(HardwareProfile, RowsAreFoundByTheirHardwareValue) {
  ASSERT_EQ(HardwareProfiles().size(), 7u);
  for (long h = 0; h <= 6; ++h) {
    EXPECT_EQ(HardwareProfileOf(h).hardware, h);
    EXPECT_TRUE(HardwareProfileOf(h).Known());
    EXPECT_EQ(&HardwareProfileOf(h), &HardwareProfiles()[static_cast<std::size_t>(h)]);
  }
  // Outside the table: the general case of every rule, and no way to acquire.
  for (long h : {-1L, 7L, 100000L}) {
    SCOPED_TRACE(h);
    const auto& p = HardwareProfileOf(h);
    EXPECT_FALSE(p.Known());
    EXPECT_EQ(p.path, AcquisitionPath::None);
    EXPECT_EQ(p.channels, 8);
    EXPECT_TRUE(p.ranges.empty());
    EXPECT_EQ(p.defaultFullScale, 5);
    EXPECT_STREQ(p.reportName, "");
    EXPECT_EQ(p.listName, nullptr);
    EXPECT_EQ(p.defaultHighPassOption, 1);
    EXPECT_FALSE(p.AcceptsDeviceKind(kKindTarvik90N));
  }
}

// A row added or edited by hand must still fit the rules that read it: the
// range indexes it names exist, a fixed range is the only one, the lists are
// in the order the dialog snaps stored values along, every lines entry is a
// block size the analysers take.
TEST(HardwareProfile, EveryRowFitsTheRulesThatReadIt) {
  bool listed = true;
  for (const auto& p : HardwareProfiles()) {
    SCOPED_TRACE(p.hardware);
    EXPECT_GE(p.channels, 1);
    EXPECT_LE(p.channels, 8);
    EXPECT_NE(p.path, AcquisitionPath::None);
    EXPECT_STRNE(p.reportName, "");
    // The dialog's list index is the Hardware value: the listed rows come first.
    if (p.listName == nullptr) listed = false;
    EXPECT_TRUE(listed || p.listName == nullptr);

    ASSERT_FALSE(p.ranges.empty());
    EXPECT_LT(p.defaultRangeIndex, static_cast<long>(p.ranges.size()));
    EXPECT_LT(p.displacementRangeIndex, static_cast<long>(p.ranges.size()));
    if (p.fixedRange) {
      EXPECT_EQ(p.ranges.size(), 1u);
      EXPECT_EQ(p.defaultFullScale, p.ranges[0]);
    }
    const bool hasTwentyFive = std::find(p.ranges.begin(), p.ranges.end(), 25.0) != p.ranges.end();
    EXPECT_TRUE(hasTwentyFive || !p.dcOnTwentyFiveVolts);
    EXPECT_TRUE(p.dcOnTwentyFiveVolts || !p.twentyFiveVoltsLocked);

    ASSERT_FALSE(p.frequencies.empty());
    EXPECT_TRUE(std::is_sorted(p.frequencies.begin(), p.frequencies.end()));
    ASSERT_FALSE(p.lines.empty());
    EXPECT_EQ(p.lines[0].onlyAboveHz, 0) << "the first lines entry is always offered";
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
      const long n = SamplesOfLines(p.lines[i].lines);
      EXPECT_TRUE(n >= 512 && n <= kMaxBlockSamples && (n & (n - 1)) == 0) << n;
      if (i > 0) {
        EXPECT_GT(p.lines[i].lines, p.lines[i - 1].lines);
      }
    }

    if (p.FrontEnd()) {
      EXPECT_TRUE(p.deviceKinds.empty());
    } else {
      EXPECT_FALSE(p.deviceKinds.empty());
      for (long kind : p.deviceKinds) EXPECT_TRUE(IsHardwareDeviceKind(kind));
    }
  }
}

}  // namespace
}  // namespace orvella
