/*
 * Checks the text formatting helpers (magnitude bands, digit patterns, version texts, dates), the
 * scale factors and unit labels derived from a project's channel set-up, the reading of a leading
 * number from typed text, and the conversion between Windows-1252 and UTF-8 for text, paths and
 * fixed-width fields. The derived-factor and label tests start from SetProjectDefaults, change one
 * channel setting at a time and call UpdateDerivedFactors or UnitLabel again after each change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Encoding.h"
#include "model/Project.h"
#include "model/Units.h"
#include "tests/support/TestSupport.h"

namespace orvella {
namespace {

using test::ModelFixture;

TEST(Formats, FormatMagnitudeBands) {
  // The cases show about four significant digits in each band, a trailing point once no decimals
  // remain (1234.5 gives "1235."), an exponent from 100000 up, and " 0.00" for zero and for values
  // as small as 0.000001, while 0.00001 still gives "0.0000"; 99999.5 stays in the fixed band and
  // only rounds up to "100000." there.
  const std::pair<double, const char*> cases[] = {
      {0.123456, "0.1235"}, {3.14159, "3.142"},   {42.5, "42.50"},         {7.2, "7.200"},
      {123.45, "123.5"},    {1234.5, "1235."},    {250000, "2.500E+05"},   {0.000001, " 0.00"},
      {0.99999, "1.0000"},  {1.0, "1.000"},       {100000, "1.000E+05"},   {-0.5, "-0.5000"},
      {0, " 0.00"},         {99999.5, "100000."}, {9.9996e5, "1.000E+06"}, {5, "5.000"},
      {1e-3, "0.0010"},     {0.00001, "0.0000"},  {-1234.5, "-1235."},     {3.5e-20, " 0.00"},
      {1.005, "1.005"},     {2.0005, "2.001"},    {1.23e-7, " 0.00"},      {-250000, "-2.500E+05"}};
  for (auto [value, text] : cases) EXPECT_EQ(FormatMagnitude(value), text) << value;
}

TEST(Formats, FixedPatterns) {
  // In the patterns a 0 forces a digit and a # shows one only when needed; the cases 0.25 giving
  // "0.3" and 359.6 giving "360" show rounding of the halves and of the carries.
  EXPECT_EQ(FormatPattern(1800, "####0.0"), "1800.0");
  EXPECT_EQ(FormatPattern(45, "000"), "045");
  EXPECT_EQ(FormatPattern(359.6, "000"), "360");
  EXPECT_EQ(FormatPattern(2, "##"), "2");
  EXPECT_EQ(FormatPattern(12, "##"), "12");
  EXPECT_EQ(FormatPattern(0.25, "####0.0"), "0.3");
  EXPECT_EQ(VersionCaptionText(), "4.0.0   ");
  EXPECT_EQ(VersionReportText(), "4.0.00");
  // FormatStr puts a space in the sign's place for values that are not negative.
  EXPECT_EQ(FormatStr(1), " 1");
  EXPECT_EQ(FormatStr(-3), "-3");
  EXPECT_EQ(FormatStr(75), " 75");
}

TEST(Formats, Dates) {
  EXPECT_EQ(FormatDate(DateFromParts(2004, 3, 5, 14, 7, 9)), "05-Mar-2004 14:07:09");
  EXPECT_EQ(FormatDate(DateFromParts(1899, 12, 30)), "30-Dec-1899 00:00:00");
  // Dates count days, with 30-Dec-1899 as day 0: 31-Dec is 1, so 1-Jan-1900 is 2.0.
  EXPECT_EQ(DateFromParts(1900, 1, 1), 2.0);
  EXPECT_EQ(FormatDate(DateFromParts(2026, 12, 31, 23, 59, 59)), "31-Dec-2026 23:59:59");
}

TEST(Formats, DerivedFactorsAndSpectralScale) {
  ModelFixture f;
  Project& m = f.model;
  SetProjectDefaults(m);
  auto& c = m.ProjectSetup.Channels;
  // Window 2 and a channel with no integration give the scale and noise bandwidth checked below.
  m.ProjectSetup.Analyzer.FFTWindow = 2;
  c.Integration[2] = 0;
  UpdateDerivedFactors(m);
  EXPECT_FLOAT_EQ(m.ChannelSpecScale[2], 35.5f);
  EXPECT_FLOAT_EQ(m.WindowENBW, 2.96f);
  EXPECT_EQ(m.RunData.ResponseChannels, 1);

  // Hanning, mils: acceleration integrated twice to peak-to-peak mils.
  m.ProjectSetup.Analyzer.FFTWindow = 1;
  c.Integration[2] = 2;
  UpdateDerivedFactors(m);
  const double twoPi = 6.28318530717958;
  EXPECT_FLOAT_EQ(m.ChannelSpecScale[2],
                  static_cast<float>(2.0 * 10 * 2 * std::sqrt(2.0) * 386 * 1000 / (twoPi * twoPi)));

  // Velocity integrated once: 2 * displacement factor / 2pi, times sqrt 2 for a velocity channel.
  c.ChannelType[3] = kVelocity;
  c.EUPerVolt[3] = 1;
  c.Integration[3] = 1;
  UpdateDerivedFactors(m);
  EXPECT_FLOAT_EQ(m.ChannelSpecScale[3], static_cast<float>(std::sqrt(2.0) * 2 * 2 * 1000 / twoPi));
  EXPECT_EQ(m.RunData.ResponseChannels, 2);

  // An unknown units system sets both factors to 1.
  m.ProjectSetup.Analyzer.UnitsSystem = 7;
  UpdateDerivedFactors(m);
  EXPECT_EQ(m.GravityFactor, 1);
  EXPECT_EQ(m.DisplacementFactor, 1);
}

TEST(Formats, UnitLabels) {
  ModelFixture f;
  Project& m = f.model;
  SetProjectDefaults(m);
  auto& c = m.ProjectSetup.Channels;
  auto& units = m.ProjectSetup.Analyzer.UnitsSystem;
  struct Case {
    int type, integration, units;
    const char* label;
  };
  const Case cases[] = {{kAcceleration, 1, 0, "~ips"},   {kAcceleration, 1, 2, "~mm/s"},
                        {kAcceleration, 2, 0, "~~mils"}, {kAcceleration, 2, 1, "~~in"},
                        {kAcceleration, 2, 2, "~~micr"}, {kAcceleration, 2, 3, "~~mm"},
                        {kVelocity, 1, 2, "~micr"},      {kVelocity, 2, 2, "in/s"},
                        {kVelocity, 1, 7, "~??"},        {kAcceleration, 2, 7, "~~??"},
                        {kAcceleration, 0, 0, "in/s"},   {kDisplacement, 1, 0, "in/s"}};
  for (const auto& k : cases) {
    c.ChannelType[2] = static_cast<Integer>(k.type);
    c.Integration[2] = static_cast<Integer>(k.integration);
    c.EUName[2] = "in/s";
    units = static_cast<Integer>(k.units);
    EXPECT_EQ(UnitLabel(m, 2), k.label) << k.type << "/" << k.integration << "/" << k.units;
  }
}

TEST(Formats, LeadingNumberOfATypedText) {
  // The number is read from the start like a strtod prefix: leading white space and a sign are
  // skipped, a bare "1e" stops at 1, and "1e-400" underflows to 0.
  const std::pair<const char*, double> cases[] = {
      {"12.5", 12.5},    {" -3", -3},     {"+4", 4},     {"7x", 7}, {"abc", 0},
      {"", 0},           {".5", 0.5},     {"1e2", 100},  {"1e", 1}, {"-.", 0},
      {"\t2.5 mm", 2.5}, {"-3e2x", -300}, {"1e-400", 0}, {"5.", 5}, {"1 2", 1},
  };
  for (auto [text, v] : cases) EXPECT_DOUBLE_EQ(LeadingNumber(text), v) << text;
  // Too large for a double: infinite with its sign, so range checks refuse it.
  EXPECT_EQ(LeadingNumber("1e400"), HUGE_VAL);
  EXPECT_EQ(LeadingNumber("-1e400"), -HUGE_VAL);
}

TEST(Encoding, Windows1252RoundTripAndPaths) {
  const std::string text = "Lager \u00FC \u20AC 5\u00B0 \u2013 caf\u00E9";
  const std::string bytes = Utf8ToCp1252(text);
  EXPECT_EQ(bytes.size(), CharCount(text));
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 0x80);  // euro sign
  EXPECT_EQ(Cp1252ToUtf8(bytes), text);
  // A character that Windows-1252 cannot hold becomes "?".
  EXPECT_EQ(Utf8ToCp1252("\u4E2D"), "?");
  // Every byte decodes and encodes back to itself.
  std::string all;
  // The loop starts at 1, so the zero byte is left out of the round trip.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  // A path Windows-1252 cannot hold is kept as UTF-8; one it can hold is 1252.
  const std::string cyrillic = "/home/\u0438\u0432\u0430\u043D/rotor";
  EXPECT_EQ(DecodePath(EncodePath(cyrillic)), cyrillic);
  EXPECT_EQ(EncodePath("/data/M\u00FCller"), "/data/M\xFCller");
  EXPECT_EQ(DecodePath("/data/M\xFCller"), "/data/M\u00FCller");
}

TEST(Encoding, FixedTextPadsAndCuts) {
  FixedText<6> t("ab\u00E9");
  EXPECT_EQ(t.str(), "ab\u00E9   ");
  t = "abcdefghij";
  EXPECT_EQ(t.str(), "abcdef");
  EXPECT_EQ(t.trimmed(), "abcdef");
}

}  // namespace
}  // namespace orvella
