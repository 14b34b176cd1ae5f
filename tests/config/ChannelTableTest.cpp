// The channel and tach grids of the configuration dialog: cell texts and
// editors, commits with their messages, toggles with the 25 V rule, type
// defaults, copy, paste and fill.
#include <gtest/gtest.h>

#include "config/core/ConfigSession.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

// Settings written to m before Session() is called are what a session starts from; results of
// commits are then read from the session's own Channels.
class ChannelTableTest : public ::testing::Test {
 protected:
  ChannelTableTest() {
    SetProjectDefaults(m);  // hardware 2: tach on 1, acceleration on 2, rest unused
    m.TachChannel = 1;
  }
  // Hardware is set before the session is built because it decides the columns, range lists and
  // channel count; for example, hardware 6 gives five channels.
  ConfigSession Session(long hardware = 2) {
    m.ProjectSetup.Analyzer.Hardware = hardware;
    return ConfigSession(m);
  }
  // The fixture's operator records every message; tests clear it before a commit so the count
  // belongs to that commit only.
  const std::vector<std::string>& Messages() { return fx.ui.messages; }
  test::ModelFixture fx;
  Project& m = fx.model;
};

TEST_F(ChannelTableTest, CellTextsOfAnAccelerationRow) {
  auto& c = m.ProjectSetup.Channels;
  // SensorAngle 300 is shown as location "060" on side "R" (360 - 300), Coupling 2 as "DC" and
  // RunoutAmp 0.25 as "0.2500".
  c.SensorAngle[2] = 300, c.RunoutAmp[2] = 0.25, c.RunoutPhase[2] = 45, c.Coupling[2] = 2;
  ConfigSession s = Session();
  const std::vector<std::string> expected = {
      "2", "Acceleration", "Acceleration 2", " 0.00", "2.000", "g's",    "Double", "+/- 5.000",
      "",  "DC",           "100.0",          "060",   "R",     "0.2500", "045"};
  for (int col = 0; col < kChannelColumns; ++col)
    EXPECT_EQ(s.CellText(2, col), expected[col]) << col;
  EXPECT_EQ(s.CellPictureOf(2, kColIepe), CellPicture::CheckOff);
  // An unused row shows its number and type only.
  EXPECT_EQ(s.CellText(5, kColType), "Unused");
  EXPECT_EQ(s.CellText(5, kColName), "");
  EXPECT_EQ(s.CellText(5, kColMvPerEu), "");
  EXPECT_EQ(s.EditorFor(5, kColType), CellEditor::TypeList);
  EXPECT_EQ(s.EditorFor(5, kColName), CellEditor::None);
  EXPECT_EQ(s.CellPictureOf(5, kColIepe), CellPicture::None);
}

TEST_F(ChannelTableTest, ColumnsAndPicturesPerHardware) {
  // On hardware 0 and 1 the IEPE column has zero width and no coupling is shown, yet the
  // full-scale voltage is still picked from a list.
  for (long hw : {0L, 1L}) {
    ConfigSession s = Session(hw);
    EXPECT_EQ(ChannelColumnTwips(kColIepe, hw), 0);
    EXPECT_EQ(s.CellText(2, kColCoupling), "");
    EXPECT_EQ(s.CellPictureOf(2, kColIepe), CellPicture::None);
    EXPECT_EQ(s.EditorFor(2, kColFsVoltage), CellEditor::RangeList);
  }
  EXPECT_EQ(ChannelColumnTwips(kColCoupling, 2), 900);
  // Channels 1 to 5 are given a type so that every row hardware 6 offers is in use.
  for (int ch = 1; ch <= 5; ++ch) m.ProjectSetup.Channels.ChannelType[ch] = kVelocity;
  ConfigSession six = Session(6);
  EXPECT_EQ(six.ChannelCount(), 5);
  // Channel 4 has an IEPE checkbox on hardware 6 but channel 5 has none.
  EXPECT_EQ(six.CellPictureOf(4, kColIepe), CellPicture::CheckOff);
  EXPECT_EQ(six.CellPictureOf(5, kColIepe), CellPicture::None);
  // Hardware 6 offers no range to choose, so the full-scale column has no editor and the range
  // list is empty.
  EXPECT_EQ(six.EditorFor(2, kColFsVoltage), CellEditor::None);
  EXPECT_TRUE(six.RangeTexts().empty());
  EXPECT_EQ(six.EditorFor(6, kColType), CellEditor::None);  // beyond the channel count
  // The range list differs by hardware: hardware 4 starts at 5 V, hardware 0 at 0.01 V and
  // hardware 2 ends at 0.025 V.
  EXPECT_EQ(Session(4).RangeTexts().front(), "+/- 5.00");
  EXPECT_EQ(Session(0).RangeTexts().front(), "+/- 0.01");
  EXPECT_EQ(Session(2).RangeTexts().back(), "+/- 0.025");
}

TEST_F(ChannelTableTest, IntegrationListPerType) {
  auto& c = m.ProjectSetup.Channels;
  c.ChannelType[3] = kVelocity, c.ChannelType[4] = kDisplacement;
  ConfigSession s = Session();
  // Acceleration offers three integration choices, velocity two, and displacement and tach rows
  // have no integration editor.
  EXPECT_EQ(s.IntegrationList(2), (std::vector<std::string>{"None", "Single", "Double"}));
  EXPECT_EQ(s.IntegrationList(3), (std::vector<std::string>{"None", "Single"}));
  EXPECT_EQ(s.EditorFor(3, kColIntegration), CellEditor::IntegrationList);
  EXPECT_EQ(s.EditorFor(4, kColIntegration), CellEditor::None);
  EXPECT_EQ(s.EditorFor(1, kColIntegration), CellEditor::None);
  // Index 2 lies outside velocity's two-entry list, so the commit is ignored and Integration stays
  // 0.
  s.CommitList(3, kColIntegration, 2);  // not offered for velocity
  EXPECT_EQ(s.Channels.Integration[3], 0);
  s.CommitList(3, kColIntegration, 1);
  EXPECT_EQ(s.CellText(3, kColIntegration), "Single");
}

TEST_F(ChannelTableTest, TypeDefaults) {
  struct Case {
    int listIndex;
    const char* name;
    int integration;
    double high, mv;
    const char* units;
  };
  const Case cases[] = {
      {0, "Acceleration  4", 2, 5, 100, "g's"},
      {1, "Velocity  4", 1, 5, 100, "ips"},
      {2, "Displacement  4", 0, 5, 200, "mils"},
      {3, "Tach  4", 0, 5000, 1000, "rpm"},
  };
  // Channel 4 starts as velocity with RangeLow -3; the result must not depend on what the row held
  // before.
  for (const auto& c : cases) {
    ConfigSession s = Session();
    s.Channels.ChannelType[4] = kVelocity;
    s.Channels.RangeLow[4] = -3;
    // For the velocity case the row is first moved to acceleration so the second commit is a real
    // type change; the other cases commit their type twice.
    s.CommitList(4, kColType, c.listIndex == 1 ? 0 : c.listIndex);
    s.CommitList(4, kColType, c.listIndex);
    // SetDefaults then writes the type's name, integration, gauge range, mV/EU and units; for
    // example, Tach gets 0 to 5000, 1000 and "rpm".
    s.SetDefaults(4);
    EXPECT_EQ(s.Channels.ChannelName[4].trimmed(), c.name);
    EXPECT_EQ(s.Channels.Integration[4], c.integration) << c.name;
    EXPECT_EQ(s.Channels.RangeLow[4], 0) << c.name;
    EXPECT_EQ(s.Channels.RangeHigh[4], c.high) << c.name;
    EXPECT_EQ(s.Channels.EUPerVolt[4], c.mv) << c.name;
    EXPECT_EQ(s.Channels.EUName[4], c.units) << c.name;
  }
  ConfigSession s = Session();
  s.Channels.RangeHigh[5] = 9;
  // On an unused row only mV/EU and units are reset, to 1000 and " ".
  s.SetDefaults(5);  // unused: name and gauge max kept
  EXPECT_EQ(s.Channels.ChannelName[5].trimmed(), "Unused 5");
  EXPECT_EQ(s.Channels.RangeHigh[5], 9);
  EXPECT_EQ(s.Channels.EUPerVolt[5], 1000);
  EXPECT_EQ(s.Channels.EUName[5], " ");
}

TEST_F(ChannelTableTest, TachDefaultsAndASecondTach) {
  ConfigSession s = Session();
  // TachShown is the channel whose settings the tach grid displays.
  EXPECT_EQ(s.TachShown, 1);
  s.CommitList(3, kColType, 3);  // channel 3 becomes a second Tach
  // A channel that becomes a tach gets 1 pulse per revolution and a -1 V trigger.
  EXPECT_EQ(s.Channels.PulsesPerRev[3], 1);
  EXPECT_EQ(s.Channels.TriggerVolts[3], -1);
  EXPECT_EQ(s.TachShown, 1);  // the first Tach of the table stays shown
  EXPECT_EQ(s.TachCount(), 2);
  // Channel 1 stops being a tach, and channel 3 is set away from Tach and back; the grid then
  // shows channel 3.
  s.CommitList(1, kColType, 0);  // the first Tach goes: the grid follows channel 3
  s.CommitList(3, kColType, 0);
  s.CommitList(3, kColType, 3);
  EXPECT_EQ(s.TachShown, 3);
  EXPECT_EQ(s.TachCellText(kTachNumber), "3");
  EXPECT_EQ(s.TachCellText(kTachName), "Tach  3");
}

TEST_F(ChannelTableTest, NumberCellsAndTheirMessages) {
  ConfigSession s = Session();
  struct Case {
    int column;
    const char* text;
    bool accepted;
    const char* shown;
  };
  const Case cases[] = {
      {kColLocation, "200", false, "000"},
      {kColLocation, "30", true, "030"},
      {kColRunoutPhase, "361", false, "000"},
      {kColRunoutPhase, "360", true, "360"},
      {kColGaugeMin, "-2.5", true, "-2.500"},
      {kColGaugeMax, "x", true, " 0.00"},  // non-numeric reads as 0
      {kColMvPerEu, "0", false, "100.0"},
      {kColMvPerEu, "10.2", true, "10.20"},
      {kColRunoutAmp, "1500", true, "1500."},
      {kColName, "A very long channel name", true, "A very long chan"},
  };
  // All cases commit to row 2 of one session in order, so a refused value leaves the value
  // accepted before it; for example, "200" leaves the location at 0, shown "000".
  for (const auto& c : cases) {
    fx.ui.messages.clear();
    // The phase bound includes 360, the name is cut to 16 characters and a run-out of 1500 is
    // shown as "1500.".
    EXPECT_EQ(s.CommitText(2, c.column, c.text), c.accepted) << c.text;
    EXPECT_EQ(s.CellText(2, c.column), c.shown) << c.text;
    EXPECT_EQ(Messages().size(), c.accepted ? 0u : 1u) << c.text;
  }
  s.CommitText(2, kColLocation, "200");
  EXPECT_EQ(Messages().back(), "0. < Probe Location <  180.\nInvalid Value Entered. ");
  s.CommitText(2, kColRunoutPhase, "-1");
  EXPECT_EQ(Messages().back(), "0. < Angle <  360.\nInvalid Value Entered. ");
  // Units text longer than 255 characters is stored cut to 255.
  s.CommitText(2, kColUnits, std::string(300, 'u'));
  EXPECT_EQ(s.Channels.EUName[2].size(), 255u);
}

TEST_F(ChannelTableTest, LocationSides) {
  ConfigSession s = Session();
  // The side toggle keeps the point fixed: angle 0 on L becomes 360 on R.
  s.Toggle({2}, kColSide);  // 0 L -> 360 R
  EXPECT_EQ(s.CellText(2, kColSide), "R");
  // On side R a typed location of 30 is stored as 360 - 30 = 330 and shown as "030"; after
  // toggling back to L, 30 is stored as typed.
  s.CommitText(2, kColLocation, "30");
  EXPECT_EQ(s.Channels.SensorAngle[2], 330);
  EXPECT_EQ(s.CellText(2, kColLocation), "030");
  s.Toggle({2}, kColSide);
  EXPECT_EQ(s.Channels.SensorAngle[2], 30);
  EXPECT_EQ(s.CellText(2, kColSide), "L");
  s.CommitText(2, kColLocation, "90");
  EXPECT_EQ(s.Channels.SensorAngle[2], 90);
}

TEST_F(ChannelTableTest, TwentyFiveVoltRule) {
  ConfigSession s = Session(2);
  // Hardware 2 offers a 25 V range at index 0; choosing it turns IEPE off and coupling to DC.
  s.Toggle({2}, kColIepe);
  EXPECT_EQ(s.Channels.IepeOn[2], 1);
  s.CommitList(2, kColFsVoltage, 0);  // 25 V
  EXPECT_EQ(s.Channels.FullScaleVolts[2], 25);
  EXPECT_EQ(s.Channels.RangeIndex[2], 0);
  EXPECT_EQ(s.Channels.IepeOn[2], 0);
  EXPECT_EQ(s.CellText(2, kColCoupling), "DC");
  // While on 25 V, neither the IEPE toggle nor the coupling toggle has an effect.
  s.Toggle({2}, kColIepe);
  EXPECT_EQ(s.Channels.IepeOn[2], 0);
  s.Toggle({2}, kColCoupling);
  EXPECT_EQ(s.CellText(2, kColCoupling), "DC");
  // After index 2 (2.5 V) is chosen, the coupling toggle works again and goes back to AC.
  s.CommitList(2, kColFsVoltage, 2);  // 2.5 V: coupling may go back to AC
  s.Toggle({2}, kColCoupling);
  EXPECT_EQ(s.CellText(2, kColCoupling), "AC");

  ConfigSession four = Session(4);  // no 25 V range on hardware 4
  // Hardware 4 has no 25 V range, so index 0 gives 5 V and coupling stays AC (1).
  four.CommitList(2, kColFsVoltage, 0);
  EXPECT_EQ(four.Channels.FullScaleVolts[2], 5);
  EXPECT_EQ(four.Channels.Coupling[2], 1);
}

TEST_F(ChannelTableTest, IepeAndCouplingToggles) {
  auto& c = m.ProjectSetup.Channels;
  for (int ch = 2; ch <= 5; ++ch) c.ChannelType[ch] = kVelocity;
  c.Coupling[3] = 2;  // DC: IEPE cannot come on
  c.IepeOn[4] = 1;    // IEPE on: coupling stays AC
  ConfigSession s = Session(2);
  // Each listed row is toggled on its own terms. Row 2 gains IEPE, row 3 refuses it because it is
  // DC-coupled, row 4 loses it and unused row 6 is untouched.
  s.Toggle({2, 3, 4, 6}, kColIepe);
  EXPECT_EQ(s.Channels.IepeOn[2], 1);
  EXPECT_EQ(s.Channels.IepeOn[3], 0);
  EXPECT_EQ(s.Channels.IepeOn[4], 0);
  EXPECT_EQ(s.Channels.IepeOn[6], 0);  // unused rows are left alone
  // Coupling 1 is AC and 2 is DC. Row 2 now has IEPE, so it stays AC, while rows 3 and 5 flip.
  s.Toggle({2, 3, 5}, kColCoupling);
  EXPECT_EQ(s.Channels.Coupling[2], 1);  // IEPE on
  EXPECT_EQ(s.Channels.Coupling[3], 1);  // DC -> AC
  EXPECT_EQ(s.Channels.Coupling[5], 2);  // AC without IEPE -> DC

  for (int ch = 1; ch <= 5; ++ch) c.IepeOn[ch] = 0, c.Coupling[ch] = 1;
  ConfigSession six = Session(6);
  six.Toggle({4, 5}, kColIepe);
  EXPECT_EQ(six.Channels.IepeOn[4], 1);
  EXPECT_EQ(six.Channels.IepeOn[5], 0);  // the last channel has no IEPE supply
}

// A row that was unused reads 0 V; given a type it takes the range a
// hardware change would give it. A row with a range of the list keeps it.
TEST_F(ChannelTableTest, NewChannelTakesARangeOfTheList) {
  struct Case {
    long hardware;
    int typeIndex;  // in the type list
    long rangeIndex;
    double volts;
    int coupling;
  };
  const Case cases[] = {
      {2, 0, 1, 5, 1},   {2, 2, 0, 25, 2}, {3, 1, 1, 5, 1},
      {0, 1, 11, 20, 1}, {4, 3, 0, 5, 1},  {5, 0, 0, 10, 1},
  };
  for (const Case& k : cases) {
    // Defaults are restored for each case, so channel 3 starts unused at 0 V.
    SetProjectDefaults(m);
    ConfigSession s = Session(k.hardware);
    // The range taken depends on hardware and type; for example, hardware 2 displacement takes
    // index 0 at 25 V with DC coupling, as the 25 V rule requires.
    s.CommitList(3, kColType, k.typeIndex);
    EXPECT_EQ(s.Channels.RangeIndex[3], k.rangeIndex) << k.hardware << " " << k.typeIndex;
    EXPECT_EQ(s.Channels.FullScaleVolts[3], k.volts) << k.hardware << " " << k.typeIndex;
    EXPECT_EQ(s.Channels.Coupling[3], k.coupling) << k.hardware << " " << k.typeIndex;
  }
  // Channel 2 already holds a range of the list (index 3, 1 V), so a type change keeps it.
  m.ProjectSetup.Channels.RangeIndex[2] = 3, m.ProjectSetup.Channels.FullScaleVolts[2] = 1;
  ConfigSession s = Session(2);
  s.CommitList(2, kColType, 1);  // velocity
  EXPECT_EQ(s.Channels.RangeIndex[2], 3);
  EXPECT_EQ(s.Channels.FullScaleVolts[2], 1);
}

// The pasted row takes the source's range index with its volts, so the
// analyser acquires on the range the row shows; 25 V brings IEPE off and DC.
TEST_F(ChannelTableTest, CopyPasteTakesTheWholeRange) {
  auto& c = m.ProjectSetup.Channels;
  c.ChannelType[3] = kVelocity;
  c.RangeIndex[2] = 0, c.FullScaleVolts[2] = 25, c.IepeOn[2] = 0, c.Coupling[2] = 2;
  c.SensorAngle[2] = 45, c.RunoutAmp[2] = 0.5;
  c.RangeIndex[3] = 3, c.FullScaleVolts[3] = 1, c.IepeOn[3] = 1, c.Coupling[3] = 1;
  ConfigSession s = Session(2);
  // Paste is offered only after a row has been copied.
  EXPECT_FALSE(s.CanPaste());
  s.CopyChannel(2);
  EXPECT_TRUE(s.CanPaste());
  s.PasteChannel(3);
  // The paste also brings the source's type with its mV/EU of 100 and double integration,
  // replacing the velocity set-up of row 3.
  EXPECT_EQ(s.Channels.ChannelType[3], kAcceleration);
  EXPECT_EQ(s.Channels.ChannelName[3], s.Channels.ChannelName[2]);
  EXPECT_EQ(s.Channels.FullScaleVolts[3], 25);
  EXPECT_EQ(s.Channels.RangeIndex[3], 0);
  EXPECT_EQ(s.Channels.IepeOn[3], 0);
  EXPECT_EQ(s.Channels.Coupling[3], 2);
  EXPECT_EQ(s.Channels.SensorAngle[3], 45);
  EXPECT_EQ(s.Channels.EUPerVolt[3], 100);
  EXPECT_EQ(s.Channels.Integration[3], 2);
}

TEST_F(ChannelTableTest, FillDownAndUp) {
  auto& c = m.ProjectSetup.Channels;
  c.ChannelType[3] = kVelocity, c.ChannelType[4] = kAcceleration, c.ChannelType[6] = kTach;
  c.ChannelType[7] = kAcceleration;
  c.EUName[3] = "in/s", c.EUName[4] = "g", c.EUName[7] = "g";
  c.RangeIndex[4] = 5, c.IepeOn[4] = 0, c.Coupling[4] = 2;
  c.SensorAngle[2] = 90, c.SensorAngle[4] = 200;
  c.IepeOn[2] = 1;
  ConfigSession s = Session(2);
  // Units fill only rows of the source's type: acceleration rows 4 and 7 take "g's", while
  // velocity row 3 and tach row 6 keep their own units.
  s.FillDown(2, kColUnits);
  EXPECT_EQ(s.Channels.EUName[3], "in/s");  // another type: kept
  EXPECT_EQ(s.Channels.EUName[4], "g's");
  EXPECT_EQ(s.Channels.EUName[6], "none");  // tach: kept
  EXPECT_EQ(s.Channels.EUName[7], "g's");
  s.FillDown(2, kColFsVoltage);
  s.FillDown(2, kColIepe);
  s.FillDown(2, kColSide);
  // Row 2 stores 5 V with index 0 (25 V), as the default set-up does: the
  // fill takes the 5 V it shows, with its index.
  EXPECT_EQ(s.Channels.FullScaleVolts[4], 5);
  EXPECT_EQ(s.Channels.RangeIndex[4], 1);
  EXPECT_EQ(s.Channels.IepeOn[4], 1);  // copied as it is, though DC-coupled
  EXPECT_EQ(s.Channels.SensorAngle[4], 200);
  EXPECT_EQ(s.Channels.IepeOn[5], 0);  // unused: kept

  // mV/EU is filled up from row 7 over acceleration and velocity rows 2 to 4, while tach rows 1
  // and 6 keep 1000.
  s.CommitText(7, kColMvPerEu, "12");
  s.FillUp(7, kColMvPerEu);
  for (int ch : {2, 3, 4}) EXPECT_EQ(s.Channels.EUPerVolt[ch], 12) << ch;
  EXPECT_EQ(s.Channels.EUPerVolt[1], 1000);  // tach
  EXPECT_EQ(s.Channels.EUPerVolt[6], 1000);

  s.FillUp(4, kColType);  // acceleration over velocity 3 with its defaults
  EXPECT_EQ(s.Channels.ChannelType[3], kAcceleration);
  EXPECT_EQ(s.Channels.ChannelName[3].trimmed(), "Acceleration  3");
  // The tach on channel 1 is not replaced by the type fill.
  EXPECT_EQ(s.Channels.ChannelType[1], kTach);
}

TEST_F(ChannelTableTest, TachGridCommitsAndToggles) {
  // Hardware 4 puts the tach on 5 V, so the trigger bound is 5 V; the pulse count is shown with
  // three decimals.
  ConfigSession s = Session(4);  // tach on 5 V
  EXPECT_EQ(s.TachCellText(kTachPulses), "1.000");
  EXPECT_EQ(s.TachPicture(kTachRotation), CellPicture::CounterClockwise);
  EXPECT_EQ(s.TachPicture(kTachSlope), CellPicture::Falling);
  struct Case {
    int column;
    const char* text;
    bool accepted;
    const char* message;
  };
  // -5 is taken, while 5 and -5.01 are refused; pulses of 0.4 and 10000 are refused and 2.6 is
  // taken.
  const Case cases[] = {
      {kTachVolts, "5", false, "-FSV < Trigger Voltage <  +FSV\nInvalid Value Entred."},
      {kTachVolts, "-5", true, nullptr},
      {kTachVolts, "-5.01", false, "-FSV < Trigger Voltage <  +FSV\nInvalid Value Entred."},
      {kTachPulses, "0.4", false, "1 < Pulses Per Rev <  9999\nInvalid Value Entred."},
      {kTachPulses, "10000", false, "1 < Pulses Per Rev <  9999\nInvalid Value Entred."},
      {kTachPulses, "2.6", true, nullptr},
  };
  for (const auto& c : cases) {
    fx.ui.messages.clear();
    EXPECT_EQ(s.CommitTach(c.column, c.text), c.accepted) << c.text;
    if (c.message) {
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0], c.message);
    } else {
      EXPECT_TRUE(Messages().empty());
    }
  }
  EXPECT_EQ(s.Channels.TriggerVolts[1], -5);
  EXPECT_FLOAT_EQ(s.Channels.PulsesPerRev[1], 2.6f);                     // stored unrounded
  // A commit returns false when the text equals what the cell already shows, even though the value
  // itself is valid.
  EXPECT_FALSE(s.CommitTach(kTachPulses, s.TachCellText(kTachPulses)));  // unchanged text
  // Each tach toggle flips its setting: counter-clockwise becomes clockwise and falling becomes
  // rising.
  s.ToggleTach(kTachRotation);
  s.ToggleTach(kTachSlope);
  EXPECT_EQ(s.TachPicture(kTachRotation), CellPicture::Clockwise);
  EXPECT_EQ(s.TachPicture(kTachSlope), CellPicture::Rising);
}

}  // namespace
}  // namespace orvella
