// The companion file NAME.balx: the options round trip, keys of other
// versions survive a save, and a file this version cannot read is never
// overwritten.
#include <gtest/gtest.h>

#include "balance/BalanceExtras.h"
#include "tests/support/BalanceFixture.h"

namespace orvella {
namespace {

using testing::TestProject;

void Put(TestProject& t, const std::string& text) {
  t.files.files["/data/Fan.balx"] = std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(BalanceExtras, OptionsRoundTripAndForeignKeysSurvive) {
  TestProject t(2, 3);
  Put(t, R"({"format": "orvella-balx", "version": 1, "future": {"x": [1, 2]},)"
         R"( "solver": {"method": "least-squares", "tolerance": 0.5}})");
  BalanceExtras e = LoadBalanceExtras(t.m);
  EXPECT_FALSE(e.solver.minMax);
  e.solver.minMax = true;
  e.solver.maxWeight = {12.5, 0};
  e.iso.grade = 6.3, e.iso.rotorMassKg = 80, e.iso.radiusMm = {100, 120};
  ASSERT_TRUE(SaveBalanceExtras(t.m, e));
  const auto saved = nlohmann::json::parse(t.files.Text("/data/Fan.balx"));
  EXPECT_EQ(saved["future"], nlohmann::json::parse(R"({"x": [1, 2]})"));
  EXPECT_EQ(saved["solver"]["tolerance"], 0.5);
  const BalanceExtras back = LoadBalanceExtras(t.m);
  EXPECT_TRUE(back.solver.minMax);
  EXPECT_EQ(back.solver.maxWeight, (std::vector<double>{12.5, 0}));
  EXPECT_EQ(back.iso.radiusMm, (std::vector<double>{100, 120}));
  EXPECT_DOUBLE_EQ(back.iso.grade, 6.3);
}

TEST(BalanceExtras, UnreadableOrNewerFilesAreLeftAlone) {
  const char* const files[] = {
      "not json",
      R"([1, 2, 3])",
      R"({"format": "something-else", "version": 1})",
      R"({"format": 7, "version": 1})",
      R"({"format": "orvella-balx", "version": 2})",
  };
  for (const char* text : files) {
    TestProject t(1, 1);
    Put(t, text);
    EXPECT_FALSE(LoadBalanceExtras(t.m).solver.minMax);
    BalanceExtras e;
    e.solver.minMax = true;
    EXPECT_FALSE(SaveBalanceExtras(t.m, e)) << text;
    EXPECT_EQ(t.files.Text("/data/Fan.balx"), text);
    ASSERT_EQ(t.ui.messages.size(), 1u);
    EXPECT_NE(t.ui.messages[0].find("The balancing options were not saved."), std::string::npos);
  }
}

TEST(BalanceExtras, ValuesOutOfRangeReadAsUnset) {
  TestProject t(2, 2);
  Put(t, R"({"format": "orvella-balx", "version": 1,)"
         R"( "solver": {"method": 3, "max_weight": [-4, "x", null, 7, 1, 1, 1, 1, 1]},)"
         R"( "iso": {"grade": -1, "rotor_mass_kg": "heavy", "radius_mm": 5}})");
  const BalanceExtras e = LoadBalanceExtras(t.m);
  EXPECT_FALSE(e.solver.minMax);
  EXPECT_EQ(e.solver.maxWeight, (std::vector<double>{0, 0, 0, 7, 1, 1, 1}));
  EXPECT_EQ(e.iso.grade, 0);
  EXPECT_EQ(e.iso.rotorMassKg, 0);
  EXPECT_TRUE(e.iso.radiusMm.empty());
  EXPECT_EQ(e.iso.gramsPerWeightUnit, 1);
}

TEST(BalanceExtras, AFailedWriteIsTold) {
  TestProject t(1, 1);
  t.files.failWrites = true;
  EXPECT_FALSE(SaveBalanceExtras(t.m, BalanceExtras{}));
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0],
            "Unable to save the balancing options in /data/Fan.balx: No space left on device.");
}

}  // namespace
}  // namespace orvella
