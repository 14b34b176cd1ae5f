// Sweeps beside the project: kept, listed, reopened, exported and deleted
// through the file store; names that would leave the folder are refused.
#include <gtest/gtest.h>

#include "runup/core/SweepStore.h"
#include "tests/support/MemoryFiles.h"

namespace orvella::runup {
namespace {

// Builds a sweep with two channels, three rows and one critical speed at 1500 rpm on channel 2,
// under the given name.
Sweep Sample(const std::string& name) {
  Sweep s;
  s.name = name;
  s.created = "2026-12-14 10:30:00";
  s.source = "Coast";
  s.orders = {1, 2};
  s.channels = {{2, "Accel 2", "g's"}, {3, "Prox", "~~mils"}};
  // Each row is rpm, channel, order, amplitude and phase, in the order the CSV below writes them.
  s.rows = {{2990.5, 2, 1, 0.125, 30.25}, {2990.5, 2, 2, 0.01, 300}, {2990.5, 3, 1, 1.5, 359.99}};
  ChannelCritical c;
  c.channel = 2;
  c.critical.rpm = 1500;
  c.critical.dampingHalfPower = 0.05;
  c.critical.dampingCircle = 0.049;
  c.critical.amplification = 10;
  s.criticals = {c};
  return s;
}

TEST(SweepStore, KeepsListsReopensAndDeletesSweepsBesideTheProject) {
  test::MemoryFiles files;
  SweepStore store(files, "/jobs/FAN");
  EXPECT_TRUE(store.List().empty());
  // The two sweeps are saved out of name order, yet List returns them sorted.
  ASSERT_TRUE(store.Save(Sample("coast 2")));
  ASSERT_TRUE(store.Save(Sample("coast 1")));
  EXPECT_TRUE(files.Exists("/jobs/FAN.sweeps/coast 1.sweep.json"));
  EXPECT_EQ(store.List(), (std::vector<std::string>{"coast 1", "coast 2"}));

  std::string error;
  const auto back = store.Load("coast 1", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->created, "2026-12-14 10:30:00");
  EXPECT_EQ(back->channels.size(), 2u);
  EXPECT_EQ(back->channels[1].unit, "~~mils");
  ASSERT_EQ(back->rows.size(), 3u);
  EXPECT_EQ(back->rows[2].phase, 359.99);
  ASSERT_EQ(back->criticals.size(), 1u);
  EXPECT_EQ(back->criticals[0].critical.dampingCircle, 0.049);
  // rpm and phase come out with two decimals (300 becomes 300.00), while amplitude keeps its own
  // digits; each line ends in CRLF.
  EXPECT_EQ(SweepCsv(*back),
            "rpm,channel,order,amplitude,phase\r\n2990.50,2,1,0.125,30.25\r\n"
            "2990.50,2,2,0.01,300.00\r\n2990.50,3,1,1.5,359.99\r\n");

  EXPECT_TRUE(store.Remove("coast 2"));
  // A second Remove of the same name reports false, because the file is already gone.
  EXPECT_FALSE(store.Remove("coast 2"));
  EXPECT_EQ(store.List(), (std::vector<std::string>{"coast 1"}));
  EXPECT_FALSE(store.Load("coast 2", &error));
  EXPECT_EQ(error, "no sweep named \"coast 2\"");
}

TEST(SweepStore, RefusesBadNamesFullDisksAndDamagedFiles) {
  test::MemoryFiles files;
  SweepStore store(files, "/jobs/FAN");
  std::string error;
  // The empty name, a parent path, a leading dot, a slash and a leading space are all refused, and
  // none of them writes a file.
  for (const char* bad : {"", "../FAN", ".hidden", "a/b", " lead"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(store.Save(Sample(bad), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store.Load(bad));
  }
  EXPECT_TRUE(files.files.empty());

  // When writes fail, the error carries the system's message.
  files.failWrites = true;
  EXPECT_FALSE(store.Save(Sample("full"), &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  files.failWrites = false;

  // This file has the right format tag, but its points do not form valid rows; Load fails with an
  // error naming the file.
  const std::string junk = "{\"format\":\"orvella sweep\",\"name\":\"x\",\"points\":[[1,2]]}";
  files.files["/jobs/FAN.sweeps/broken.sweep.json"] = {junk.begin(), junk.end()};
  EXPECT_FALSE(store.Load("broken", &error));
  EXPECT_NE(error.find("broken.sweep.json"), std::string::npos) << error;
}

TEST(SweepStore, WarnsWhenTheBalancingSpeedIsNearAStoredCriticalSpeed) {
  test::MemoryFiles files;
  SweepStore store(files, "/jobs/FAN");
  EXPECT_EQ(CriticalSpeedWarning(store, 1500), "");
  ASSERT_TRUE(store.Save(Sample("coast 1")));  // a critical speed at 1500 rpm on channel 2
  struct Case {
    double rpm, margin;
    bool warns;
  };
  // The margin is measured against the critical speed: 1600 and 1400 are both 6.7 % from 1500,
  // 1660 is 10.7 %, and 1800 is 20 %, so 1800 warns only at a 25 % margin.
  for (const Case& c : {Case{1600, 10, true}, Case{1400, 10, true}, Case{1660, 10, false},
                        Case{1800, 10, false}, Case{1800, 25, true}}) {
    SCOPED_TRACE(c.rpm);
    EXPECT_EQ(CriticalSpeedWarning(store, c.rpm, c.margin).empty(), !c.warns);
  }
  // Without a margin argument, the 10 % margin applies, and the percentage is printed with one
  // decimal.
  EXPECT_EQ(CriticalSpeedWarning(store, 1600),
            "The balancing speed of 1600 RPM is within 6.7 % of the critical speed 1500 RPM found "
            "on channel 2 in sweep \"coast 1\" (the margin set is 10 %). Near a critical speed "
            "the response changes quickly with speed, so a correction found here may not hold at "
            "other speeds.");
}

}  // namespace
}  // namespace orvella::runup
