/*
 * Builds, once, the table of ToolkitState fields that the defaults, the load check and lookups by
 * name all share. Each entry pairs a name with an accessor lambda into a given state, its entry
 * and load ranges and its default. Mode makes the integer selectors, and the Value overloads make
 * the Single fields, the member-pointer one wrapping its pointer into an accessor.
 * SetToolkitDefaults and CheckToolkitLoadRanges walk the table in order and write through
 * whichever accessor an entry has.
 */
#include "toolkit/core/ToolkitFields.h"

#include <cmath>

namespace orvella {

bool ToolkitField::AcceptedAtLoad(double value) const {
  // Values arrive as double, so Integer fields are compared exactly. With loadMin 0, a strict
  // field refuses a stored 0 (ChordRadius 0 becomes 1), while an inclusive one keeps it.
  const bool aboveMin = loadMinStrict ? value > loadMin : value >= loadMin;
  return aboveMin && value <= loadMax;  // false for NaN
}

namespace {

using S = ToolkitState;

// A mode selector: entry and load range are the option indices.
ToolkitField Mode(const char* name, Integer S::*member, int last, int defaultValue = 0) {
  // entryMin and loadMin stay 0 and inclusive, so a selector loads as 0..last; for example,
  // ToolkitMaterial's 0..4 matches the five MaterialTable rows.
  ToolkitField f;
  f.name = name;
  // The lambda captures the member pointer by value, so the accessor stays valid after Mode
  // returns.
  f.integer = [member](S& s) { return &(s.*member); };
  f.entryMax = f.loadMax = last;
  f.defaultValue = defaultValue;
  return f;
}

ToolkitField Value(std::string name, std::function<Single*(S&)> get, double entryMax,
                   double loadMax, bool strict, double defaultValue) {
  // entryMin and loadMin stay 0; only the upper bounds, the strictness of the load lower bound and
  // the default vary.
  ToolkitField f;
  f.name = std::move(name);
  f.single = std::move(get);
  f.entryMax = entryMax;
  f.loadMax = loadMax;
  f.loadMinStrict = strict;
  f.defaultValue = defaultValue;
  return f;
}

ToolkitField Value(const char* name, Single S::*member, double entryMax, double loadMax,
                   bool strict, double defaultValue) {
  return Value(
      name, [member](S& s) { return &(s.*member); }, entryMax, loadMax, strict, defaultValue);
}

constexpr bool kStrict = true;
constexpr bool kInclusive = false;

std::vector<ToolkitField> BuildFields() {
  std::vector<ToolkitField> f;
  f.push_back(Mode("ToolkitMaterial", &S::ToolkitMaterial, 4));
  f.push_back(Mode("ToolkitStockShape", &S::ToolkitStockShape, 1));
  f.push_back(Mode("ToolkitUnits", &S::ToolkitUnits, 1));
  // ToolkitGrade defaults to 3, which is G 2.5 in GradeTable.
  f.push_back(Mode("ToolkitGrade", &S::ToolkitGrade, 5, 3));
  f.push_back(Mode("DrillMode", &S::DrillMode, 1));
  f.push_back(Mode("ChordMode", &S::ChordMode, 2));
  f.push_back(Value("RunoutV1Amp", &S::RunoutV1Amp, 10000, 10000, kInclusive, 1.0));
  f.push_back(Value("RunoutV1Phase", &S::RunoutV1Phase, 360, 360, kInclusive, 0));
  f.push_back(Value("RunoutV2Amp", &S::RunoutV2Amp, 10000, 10000, kInclusive, 0.1));
  f.push_back(Value("RunoutV2Phase", &S::RunoutV2Phase, 360, 360, kInclusive, 90));
  f.push_back(Value("ChordRadius", &S::ChordRadius, 10000, 10000, kStrict, 1));
  f.push_back(Value(
      "ChordValues[0]", [](S& s) { return &s.ChordValues[0]; }, 360, 360, kInclusive, 0));
  f.push_back(Value(
      "ChordValues[1]", [](S& s) { return &s.ChordValues[1]; }, 10000, 10000, kStrict, 1));
  f.push_back(Value(
      "ChordValues[2]", [](S& s) { return &s.ChordValues[2]; }, 10000, 10000, kStrict, 1));
  // Each lambda captures i by value, so every accessor keeps its own element; a capture by
  // reference would leave them all reading a loop variable that no longer exists.
  for (int i = 0; i < 10; ++i)
    f.push_back(Value(
        "ResolveWeights[" + std::to_string(i) + "]", [i](S& s) { return &s.ResolveWeights[i]; },
        10000, 10000, kInclusive, 0));
  for (int i = 0; i < 10; ++i)
    f.push_back(Value(
        "ResolveAngles[" + std::to_string(i) + "]", [i](S& s) { return &s.ResolveAngles[i]; }, 360,
        360, kInclusive, 0));
  f.push_back(Value("TrialRotorWeight", &S::TrialRotorWeight, 1000000, 1000000, kStrict, 1));
  f.push_back(Value("TrialRadius", &S::TrialRadius, 10000, 10000, kStrict, 1));
  // The entry and load maxima differ here: a stored speed up to 1000000 survives loading, though
  // an entry is capped at 100000.
  f.push_back(Value("TrialSpeed", &S::TrialSpeed, 100000, 1000000, kStrict, 3600));
  f.push_back(
      Value("ToleranceRotorWeight", &S::ToleranceRotorWeight, 100000, 1000000, kStrict, 1000));
  f.push_back(Value("ToleranceSpeed", &S::ToleranceSpeed, 100000, 1000000, kStrict, 3600));
  // Entries are capped at 180 and 179 for the split angles, while the load check accepts up to
  // 360.
  f.push_back(Value("SplitClosestAngle", &S::SplitClosestAngle, 180, 360, kStrict, 10));
  f.push_back(Value("SplitSpreadAngle", &S::SplitSpreadAngle, 179, 360, kStrict, 30));
  f.push_back(Value("SplitEffectiveWeight", &S::SplitEffectiveWeight, 10000, 1000000, kStrict, 10));
  f.push_back(Value("DrillDiameter", &S::DrillDiameter, 10000, 10000, kStrict, 1));
  f.push_back(Value("DrillWeight", &S::DrillWeight, 10000, 1000000, kStrict, 1));
  f.push_back(Value("DrillDepth", &S::DrillDepth, 10000, 10000, kStrict, 1));
  f.push_back(Value("ArcWeight", &S::ArcWeight, 10000, 10000, kStrict, 1));
  f.push_back(Value("ArcLength", &S::ArcLength, 10000, 10000, kStrict, 1));
  f.push_back(Value("ArcRadius", &S::ArcRadius, 10000, 10000, kStrict, 1));
  f.push_back(Mode("RoundMode", &S::RoundMode, 1));
  f.push_back(Value("RoundDiameter", &S::RoundDiameter, 10000, 10000, kStrict, 1));
  f.push_back(Value("RoundLength", &S::RoundLength, 10000, 10000, kStrict, 1));
  f.push_back(Value("RoundWeight", &S::RoundWeight, 10000, 10000, kStrict, 1));
  f.push_back(Mode("FlatMode", &S::FlatMode, 1));
  f.push_back(Value("FlatHeight", &S::FlatHeight, 10000, 10000, kStrict, 1));
  f.push_back(Value("FlatLength", &S::FlatLength, 10000, 10000, kStrict, 1));
  f.push_back(Value("FlatWidth", &S::FlatWidth, 10000, 10000, kStrict, 1));
  f.push_back(Value("FlatWeight", &S::FlatWeight, 10000, 10000, kStrict, 1));
  f.push_back(Mode("ArcMode", &S::ArcMode, 1));
  f.push_back(Value("ArcWeightPerLength", &S::ArcWeightPerLength, 10000, 10000, kStrict, 1));
  f.push_back(Mode("TrialMode", &S::TrialMode, 1));
  f.push_back(Value("TrialWeight", &S::TrialWeight, 10000, 10000, kStrict, 1));
  f.push_back(Mode("SplitMode", &S::SplitMode, 1));
  f.push_back(Value("SplitBalanceWeight", &S::SplitBalanceWeight, 10000, 1000000, kStrict, 8));
  f.push_back(Value("SplitEffectiveAngle", &S::SplitEffectiveAngle, 360, 360, kInclusive, 0));
  return f;
}

}  // namespace

const std::vector<ToolkitField>& ToolkitFields() {
  // Built on first use; C++ runs the static's initialisation once even across threads, and the
  // vector never changes afterwards, so pointers into it stay valid.
  static const std::vector<ToolkitField> fields = BuildFields();
  return fields;
}

const ToolkitField* FindToolkitField(std::string_view name) {
  // A linear search that returns the first entry with that name, or nullptr when none matches.
  for (const auto& f : ToolkitFields())
    if (f.name == name) return &f;
  return nullptr;
}

void SetToolkitDefaults(ToolkitState& state) {
  for (const auto& f : ToolkitFields()) {
    // Each entry sets exactly one accessor, so an empty single means the integer one is set.
    if (f.single) {
      *f.single(state) = static_cast<Single>(f.defaultValue);
    } else {
      *f.integer(state) = static_cast<Integer>(f.defaultValue);
    }
  }
}

void CheckToolkitLoadRanges(ToolkitState& state) {
  for (const auto& f : ToolkitFields()) {
    if (f.single) {
      Single& v = *f.single(state);
      // The stored float is widened to double for the check; NaN fails every comparison and is
      // replaced by the default.
      if (!f.AcceptedAtLoad(v)) v = static_cast<Single>(f.defaultValue);
    } else {
      Integer& v = *f.integer(state);
      if (!f.AcceptedAtLoad(v)) v = static_cast<Integer>(f.defaultValue);
    }
  }
}

}  // namespace orvella
