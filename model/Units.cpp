#include "model/Units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/Project.h"
#include "model/Version.h"

namespace orvella {

namespace {
constexpr double kTwoPi = 6.28318530717958;
}

// Rewrites the window, gravity and displacement factors, all eight ChannelSpecScale entries and
// ResponseChannels from the setup. The window switch runs first because every channel's scale
// multiplies by WindowAmpFactor; unknown codes fall back to factors of 1.
void UpdateDerivedFactors(Project& m) {
  const auto& a = m.ProjectSetup.Analyzer;
  const auto& c = m.ProjectSetup.Channels;
  switch (a.FFTWindow) {
    case 1:
      m.WindowAmpFactor = 2.0f, m.WindowENBW = 1.5f;
      break;
    case 2:
      m.WindowAmpFactor = 3.55f, m.WindowENBW = 2.96f;
      break;
    case 3:
      m.WindowAmpFactor = 2.79f, m.WindowENBW = 2.0f;
      break;
    default:
      m.WindowAmpFactor = 1.0f, m.WindowENBW = 1.0f;
      break;
  }
  switch (a.UnitsSystem) {
    case 0:
      m.GravityFactor = 386, m.DisplacementFactor = 1000;
      break;
    case 1:
      m.GravityFactor = 386, m.DisplacementFactor = 1;
      break;
    case 2:
      m.GravityFactor = 9805, m.DisplacementFactor = 1000;
      break;
    case 3:
      m.GravityFactor = 9805, m.DisplacementFactor = 1;
      break;
    default:
      m.GravityFactor = 1, m.DisplacementFactor = 1;
      break;
  }
  const double gravity = m.GravityFactor;
  const double displacement = m.DisplacementFactor;
  const double root2 = std::sqrt(2.0);
  // Declared outside the loop, so an unknown Integration code reuses the previous channel's
  // factor, or 1 on channel 1.
  double f = 1;
  int response = 0;
  for (int ch = 1; ch <= 8; ++ch) {
    const int type = c.ChannelType[ch];
    switch (c.Integration[ch]) {
      case 0:
        f = 1;
        break;
      case 1:
        // Example: units system 1 (displacement 1), a velocity channel, EUPerVolt 0.1 and window
        // factor 1 give f = 2/2π ≈ 0.3183 and a scale of √2 × 0.1 × 0.3183 ≈ 0.0450.
        f = type == kVelocity ? 2 * displacement / kTwoPi : root2 * gravity / kTwoPi;
        break;
      case 2:
        f = 2 * root2 * gravity * displacement / (kTwoPi * kTwoPi);
        break;
      default:
        break;  // keeps the factor of the previous channel
    }
    const double amp = m.WindowAmpFactor;
    // Acceleration takes no √2, velocity one, and every other type, tach and unused included, 2√2.
    const double scale = type == kAcceleration ? amp * c.EUPerVolt[ch] * f
                         : type == kVelocity   ? root2 * c.EUPerVolt[ch] * amp * f
                                               : 2 * root2 * c.EUPerVolt[ch] * amp * f;
    m.ChannelSpecScale[ch] = static_cast<Single>(scale);
    if (type != kTach && type != kUnused) ++response;
  }
  m.RunData.ResponseChannels = static_cast<Integer>(response);
}

std::string UnitLabel(const Project& m, int channel) {
  const auto& c = m.ProjectSetup.Channels;
  const int type = c.ChannelType[channel];
  const int integration = c.Integration[channel];
  const int units = m.ProjectSetup.Analyzer.UnitsSystem;
  static const char* const kVelocityUnits[] = {"ips", "ips", "mm/s", "mm/s"};
  static const char* const kDisplacementUnits[] = {"mils", "in", "micr", "mm"};
  const bool known = units >= 0 && units <= 3;
  if (type == kAcceleration && integration == 1)
    return std::string("~") + (known ? kVelocityUnits[units] : "??");
  if (type == kAcceleration && integration == 2)
    return std::string("~~") + (known ? kDisplacementUnits[units] : "??");
  if (type == kVelocity && integration == 1)
    return std::string("~") + (known ? kDisplacementUnits[units] : "??");
  return c.EUName[channel];
}

// Examples: 0.5 gives "0.5000", 50 gives "50.00", 1234.5 gives "1235." with its trailing point,
// 123456 gives "1.235E+05", and anything under 0.00001 gives " 0.00" with no sign.
std::string FormatMagnitude(double value) {
  const double a = std::fabs(value);
  const char* pattern = a < 0.00001  ? " 0.00"
                        : a < 1      ? "0.0000"
                        : a < 10     ? "0.000"
                        : a < 100    ? "00.00"
                        : a < 1000   ? "000.0"
                        : a < 100000 ? "#######0."
                                     : "#0.000E+00";
  return FormatPattern(value, pattern);
}

namespace {

// Decimal digits of |value| with 15 significant digits, as the number is
// written before rounding to the pattern: digits "d1 d2 …" mean
// 0.d1d2… × 10^exponent.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// "%.14e" writes one digit, the point, 14 digits, then e and the signed exponent from index 17;
// adding 1 turns d.ddd × 10^x into 0.dddd × 10^(x+1). Example: 12.345 gives digits "12345" and
// exponent 2.
Decimal ToDecimal(double v) {
  Decimal d;
  if (v == 0) return d;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  // buf: "d.dddddddddddddde+XX"
  d.digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
  d.exponent = std::atoi(buf + 17) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds to `decimals` digits after the point (half away from zero) and
// returns the integer and fraction digit strings (integer part without
// leading zeros, possibly empty).
void RoundTo(const Decimal& d, int decimals, std::string& intPart, std::string& fracPart) {
  // All digits of the number scaled by 10^decimals, as an integer string.
  const int keep = d.exponent + decimals;  // digits of d.digits that survive
  std::string n;
  // The digit after the kept ones decides rounding up, and a carry through trailing 9s can add a
  // leading 1. Example: "12345", exponent 2, decimals 2: keep 4, n "1234", next digit 5 gives
  // "1235", split as "12" and "35".
  if (keep > 0) {
    for (int i = 0; i < keep; ++i) n += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    const bool up = keep < static_cast<int>(d.digits.size()) && d.digits[keep] >= '5';
    if (up) {
      int i = static_cast<int>(n.size()) - 1;
      while (i >= 0 && n[i] == '9') n[i--] = '0';
      if (i < 0) {
        n.insert(n.begin(), '1');
      } else {
        ++n[i];
      }
    }
  } else if (keep == 0 && !d.digits.empty() && d.digits[0] >= '5') {
    // Only the first dropped digit is left: 0.006 to two decimals becomes "1", padded to "01" for
    // 0.01, while 0.004 leaves n empty and reads as zero.
    n = "1";
  }
  while (n.size() < static_cast<std::size_t>(decimals)) n.insert(n.begin(), '0');
  intPart = n.substr(0, n.size() - decimals);
  fracPart = n.substr(n.size() - decimals);
  const auto nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

}  // namespace

// Text before the first '0', '#' or '.' is a prefix and text after the last place or the exponent
// a suffix; a pattern without places comes back unchanged. Each '0' before the point sets a
// minimum integer width, '#' sets none, the characters after the point set the decimals, and a
// minus sign goes before the prefix.
std::string FormatPattern(double value, const std::string& pattern) {
  const auto first = pattern.find_first_of("0#.");
  if (first == std::string::npos) return pattern;
  std::size_t last = pattern.find_last_of("0#.");
  const auto ePos = pattern.find_first_of("Ee", first);
  std::string suffix;
  std::string expPattern;
  std::string body;
  if (ePos != std::string::npos) {
    // After E or e come an optional sign and '0'/'#' places: '+' also signs positive exponents and
    // each '0' adds a minimum exponent digit, so "E+00" with 123456 gives "E+05".
    body = pattern.substr(first, ePos - first);
    std::size_t e = ePos + 1;
    if (e < pattern.size() && (pattern[e] == '+' || pattern[e] == '-')) ++e;
    std::size_t eEnd = e;
    while (eEnd < pattern.size() && (pattern[eEnd] == '0' || pattern[eEnd] == '#')) ++eEnd;
    expPattern = pattern.substr(ePos, eEnd - ePos);
    suffix = pattern.substr(eEnd);
  } else {
    body = pattern.substr(first, last - first + 1);
    suffix = pattern.substr(last + 1);
  }
  const std::string prefix = pattern.substr(0, first);
  const auto point = body.find('.');
  const std::string intPattern = body.substr(0, point);
  const std::string fracPattern = point == std::string::npos ? "" : body.substr(point + 1);
  const int decimals = static_cast<int>(fracPattern.size());
  const auto minInt =
      static_cast<std::size_t>(std::count(intPattern.begin(), intPattern.end(), '0'));

  if (!std::isfinite(value))
    return prefix + (std::isnan(value) ? "NaN" : value < 0 ? "-Inf" : "Inf");

  Decimal d = ToDecimal(value);
  std::string intPart, fracPart, exponent;
  if (!expPattern.empty()) {
    int exp10 = 0;
    if (!d.digits.empty()) {
      exp10 = d.exponent - 1;  // one digit before the point
      // Rounding the one-digit mantissa can carry: 9.9996 to three decimals gives "10" and "000",
      // rewritten below as 1.000 with the exponent raised by one.
      Decimal mantissa{d.digits, 1};
      RoundTo(mantissa, decimals, intPart, fracPart);
      if (intPart.size() > 1) {  // rounding carried to 10.000
        ++exp10;
        intPart = "1";
        fracPart.assign(static_cast<std::size_t>(decimals), '0');
      }
    } else {
      fracPart.assign(static_cast<std::size_t>(decimals), '0');
    }
    const bool plus = expPattern.size() > 1 && expPattern[1] == '+';
    const auto minExp =
        static_cast<std::size_t>(std::count(expPattern.begin(), expPattern.end(), '0'));
    std::string digits = std::to_string(std::abs(exp10));
    while (digits.size() < minExp) digits.insert(digits.begin(), '0');
    exponent = std::string(1, expPattern[0]) + (exp10 < 0 ? "-" : plus ? "+" : "") + digits;
  } else {
    RoundTo(d, decimals, intPart, fracPart);
  }
  while (intPart.size() < minInt) intPart.insert(intPart.begin(), '0');
  // A value that rounds to zero shows no sign.
  const bool zero = intPart.find_first_not_of('0') == std::string::npos &&
                    fracPart.find_first_not_of('0') == std::string::npos;
  std::string out = value < 0 && !zero ? "-" : "";
  out += prefix + intPart;
  if (point != std::string::npos) out += "." + fracPart;
  return out + exponent + suffix;
}

// Non-negative values get a space where a minus sign would be: 0.5 gives " .5", -0.5 gives "-.5",
// 12 gives " 12".
std::string FormatStr(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string s = buf;
  // Drop a leading zero before the point, as the embedded form does (" .5").
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return value < 0 ? s : " " + s;
}

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Equals -25569: adding it to a model day count gives days since 1970, so 1970-01-01 is model date
// 25569.
const long kEpochOffset = DaysFromCivil(1899, 12, 30);  // 1899-12-30 relative to 1970

}  // namespace

Date DateFromParts(int year, int month, int day, int hour, int minute, int second) {
  const long days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset;
  return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Takes an optional sign and digits with an optional fraction after leading whitespace, and an
// exponent only when digits follow the e; text without such digits gives 0. Examples: " -.5 mm"
// gives -0.5, "12.5e3x" 12500, "3e" 3, "." 0.
double LeadingNumber(const std::string& text) {
  const auto digit = [&](std::size_t k) {
    return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]));
  };
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  for (; digit(i); ++i) digits = true;
  if (i < text.size() && text[i] == '.')
    for (++i; digit(i); ++i) digits = true;
  if (!digits) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (digit(j)) {
      while (digit(j)) ++j;
      end = j;
    }
  }
  return std::strtod(text.substr(start, end - start).c_str(), nullptr);
}

std::string FormatDate(Date date) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (!std::isfinite(date) || std::fabs(date) > 3e6) date = 0;  // outside years 100..9999
  // floor keeps dates before the base day right: -0.25 is day -1 with fraction 0.75, shown as
  // 29-Dec-1899 18:00:00.
  long days = static_cast<long>(std::floor(date));
  long seconds = std::lround((date - static_cast<double>(days)) * 86400.0);
  // A fraction of 0.999999 rounds to 86400 seconds and moves to 00:00:00 of the next day.
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  long y = 0;
  unsigned mo = 0, d = 0;
  CivilFromDays(days + kEpochOffset, y, mo, d);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%02u-%s-%04ld %02ld:%02ld:%02ld", d, kMonths[mo - 1], y,
                seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

// "#0." shows the number unpadded with a point; the caption's revision ends in three spaces, the
// report's is padded to two digits, so revision 7 shows as "7   " or "07".
std::string VersionCaptionText() {
  return FormatPattern(kVersionMajor, "#0.") + FormatPattern(kVersionMinor, "#0.") +
         FormatPattern(kVersionRevision, "#0   ");
}

std::string VersionReportText() {
  return FormatPattern(kVersionMajor, "#0.") + FormatPattern(kVersionMinor, "#0.") +
         FormatPattern(kVersionRevision, "#00");
}

}  // namespace orvella
