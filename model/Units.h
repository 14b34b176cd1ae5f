// Unit factors derived from the set-up, unit labels, and the fixed number and
// date formats every window and report uses.
#pragma once

#include <string>

#include "model/Types.h"

namespace orvella {

class Project;

void UpdateDerivedFactors(Project& m);
// The unit text of channel 1..8 as displayed ("~ips", "~~mils", or EUName).
std::string UnitLabel(const Project& m, int channel);

// The magnitude-dependent format of every measured value.
std::string FormatMagnitude(double value);

// Formats a number with a pattern of "0" (digit always shown), "#" (digit
// shown when significant), "." (decimal point, shown even with no digits
// after it), "E+00"/"E-00" (exponent) and literal characters before and after
// the digits. Halves at the last shown digit round away from zero.
std::string FormatPattern(double value, const std::string& pattern);

// A number with a leading blank for its sign (a minus for negative values),
// as numbers embedded in captions and messages are written.
std::string FormatStr(double value);

// The number a typed text starts with, after blanks: a sign, digits with an
// optional decimal point and an optional exponent ("12.5 mm" gives 12.5,
// "-3e2x" -300); 0 when the text starts with no number. A number too large
// for a double gives +/-HUGE_VAL, so range checks refuse it.
double LeadingNumber(const std::string& text);

// "dd-mmm-yyyy hh:mm:ss" with English month abbreviations.
std::string FormatDate(Date date);
// Days since 30 December 1899 for a calendar date and time.
Date DateFromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// "4.0.0   " as window captions show the version; "4.0.00" as reports do.
std::string VersionCaptionText();
std::string VersionReportText();

}  // namespace orvella
