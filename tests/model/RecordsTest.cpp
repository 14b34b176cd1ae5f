/*
 * Checks the byte layouts that the records encode to and the layout of the project file. The setup
 * record stores each unit name as a 2-byte length followed by its characters, so every field after
 * the names moves with their total length. The other records have fixed sizes. ReadAt reads a
 * value of the given type at a byte offset, and it is how each test locates a field.
 */
#include <gtest/gtest.h>

#include "model/ProjectFiles.h"
#include "model/Records.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

using test::ModelFixture;
using test::ReadAt;

TEST(Records, SetupOffsetsFollowUnitNameLengths) {
  ModelFixture f;
  SetProjectDefaults(f.model);
  auto& c = f.model.ProjectSetup.Channels;
  // 20 characters of unit names in all: E = 398 + 20 = 418.
  const char* names[] = {"RPM", "g's", "ips", "mil", "non", "ab", "c", "de"};
  for (int ch = 1; ch <= 8; ++ch) c.EUName[ch] = names[ch - 1];
  for (int ch = 1; ch <= 8; ++ch) c.RangeIndex[ch] = 100 + ch;
  f.model.ProjectSetup.Planes.LocationCount[8] = 77;
  const auto bytes = EncodeProjectSetup(f.model.ProjectSetup);
  // 5487 bytes with empty unit names, plus the 20 name characters, gives 5507.
  EXPECT_EQ(bytes.size(), 5507u);
  EXPECT_EQ(ReadAt<Long>(bytes, 1006), 108);        // RangeIndex of channel 8
  EXPECT_EQ(ReadAt<Long>(bytes, 418 + 594), 2048);  // BlockSize at E+594
  EXPECT_EQ(ReadAt<Long>(bytes, 418 + 1393), 2);    // Hardware at E+1393
  EXPECT_EQ(ReadAt<Long>(bytes, 418 + 4993 + 28), 77);
  // The first of eight 2-byte lengths is at 382, so the eight lengths end at 398, the base that
  // the name characters are added to.
  EXPECT_EQ(ReadAt<std::uint16_t>(bytes, 382), 3u);  // length of "RPM"
  EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 46), "Tach            ");

  ProjectSetupRecord back;
  // Decoding returns the number of bytes it consumed, and encoding again must give the same bytes
  // back.
  EXPECT_EQ(DecodeProjectSetup(bytes, back), 5507u);
  EXPECT_EQ(EncodeProjectSetup(back), bytes);
}

TEST(Records, FixedSizes) {
  EXPECT_EQ(EncodeRunData({}).size(), kRunDataSize);
  EXPECT_EQ(EncodeWindowLayout({}).size(), kWindowLayoutSize);
  EXPECT_EQ(EncodeDisplayPrefs({}).size(), kDisplayPrefsSize);
  EXPECT_EQ(EncodeAppSettings({}).size(), kAppSettingsSize);
  EXPECT_EQ(EncodeOldProject({}).size(), kOldProjectSize);

  RunDataRecord r;
  r.Results[9].Overall[8] = 2.5f;
  r.TrialWeights[8].Angle[9] = 33;
  r.GoodmanOption = 1;
  r.Stamps[1].AnalysisRate = 500;
  const auto bytes = EncodeRunData(r);
  // Results entries are 548 bytes long and start at byte 772, with entry 9 nine strides in.
  // TrialWeights entries are 122 bytes long and start at 6252, and entry 8 is seven strides in, so
  // the first stored entry is index 1.
  EXPECT_EQ(ReadAt<Single>(bytes, 772 + 548 * 9 + 4 + 64 + 28), 2.5f);
  EXPECT_EQ(ReadAt<Single>(bytes, 6252 + 122 * 7 + 2 + 40 + 36), 33.0f);
  EXPECT_EQ(ReadAt<Integer>(bytes, 7228), 1);
  EXPECT_EQ(ReadAt<Long>(bytes, 12 + 76 + 36), 500);

  WindowLayoutRecord w;
  w.Toolkit.SplitEffectiveAngle = 12;
  w.Toolkit.RoundMode = 1;
  w.AnnotationMode = 3;
  const auto wb = EncodeWindowLayout(w);
  EXPECT_EQ(ReadAt<Single>(wb, 406), 12.0f);
  EXPECT_EQ(ReadAt<Integer>(wb, 356), 1);
  EXPECT_EQ(ReadAt<Long>(wb, 172), 3);
}

TEST(Records, BlockOffsetsOfEverySlot) {
  for (int k = 0; k < 10; ++k) {
    // 24576 + 10 × 262144 = 2646016, so the spectrum slots begin right after the tenth waveform
    // slot.
    EXPECT_EQ(WaveOffsetOfSlot(k), 24576u + 262144u * k);
    EXPECT_EQ(SpectrumOffsetOfSlot(k), 2646016u + 102400u * k);
  }
}

TEST(Records, NewProjectFileLayout) {
  ModelFixture f;
  f.model.ProjectPath = f.Path("new");
  LoadProject(f.model);
  auto bytes = f.Bytes("new.orv");
  // 2646016 + 25600, where 25600 bytes are 800 lines × 8 channels × 4 bytes.
  ASSERT_EQ(bytes.size(), 2671616u);  // slot 0 of 800 lines ends the file
  EXPECT_EQ(ReadAt<Integer>(bytes, 0), 4);
  EXPECT_EQ(ReadAt<Integer>(bytes, 8192), 4);       // RunData stamped
  EXPECT_EQ(ReadAt<Integer>(bytes, 8192 + 10), 1);  // PlaneCount

  // The current step's slot receives the blocks: waveform bytes 24576..90111,
  // spectrum bytes 2646016..2671615.
  for (std::size_t i = 1; i <= 2048; ++i) f.model.WaveBlock.at(i, 8) = 1.0f;
  for (std::size_t i = 1; i <= 800; ++i) f.model.SpectrumBlock.at(i, 8) = 2.0f;
  ASSERT_TRUE(SaveProjectPart(f.model, 3));
  bytes = f.Bytes("new.orv");
  EXPECT_EQ(bytes.size(), 2671616u);
  // Each channel's column is stored whole before the next channel's, so 90108 holds channel 8's
  // last waveform value and 90112 is just past the block.
  EXPECT_EQ(ReadAt<float>(bytes, 90108), 1.0f);
  EXPECT_EQ(ReadAt<float>(bytes, 90112), 0.0f);
  EXPECT_EQ(ReadAt<float>(bytes, 24576 + 7 * 2048 * 4), 1.0f);
  // Channel 8's column starts 7 × 2048 × 4 bytes into the slot; the value before it is channel 7's
  // last one, which was left at zero.
  EXPECT_EQ(ReadAt<float>(bytes, 24576 + 7 * 2048 * 4 - 4), 0.0f);
  EXPECT_EQ(ReadAt<float>(bytes, 2671612), 2.0f);

  // Step 5 saves into slot 2 and extends the file.
  f.model.RunData.CurrentStep = 5;
  ASSERT_TRUE(SaveProjectPart(f.model, 3));
  // Slot 2's spectrum ends at 2646016 + 204800 + 25600 = 2876416.
  EXPECT_EQ(f.Bytes("new.orv").size(), 2646016u + 102400u * 2 + 25600u);
}

TEST(Records, LongUnitNamesAreCutWhenSaved) {
  ModelFixture f;
  SetProjectDefaults(f.model);
  for (int ch = 1; ch <= 8; ++ch) f.model.ProjectSetup.Channels.EUName[ch] = std::string(1000, 'x');
  const auto bytes = EncodeProjectSetup(f.model.ProjectSetup);
  // Each name is cut to 255 characters: 5487 + 8 × 255 = 7527, which keeps the setup below byte
  // 8192, where RunData starts.
  EXPECT_EQ(bytes.size(), 5487u + 8 * 255);
  EXPECT_LT(bytes.size(), 8192u);
}

}  // namespace
}  // namespace orvella
