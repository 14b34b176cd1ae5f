/*
 * Implements the calculators: each Calc method reads ToolkitState and converts its inputs to
 * internal units with the factors SetUnitLabels chose. It runs its formula through Step and Quot,
 * so a failed operation leaves a value unchanged, then builds a result text. The constructor sets
 * units and density before anything is calculated, and RecalcToolkit refreshes the density and
 * then runs one tab's calculators or all of them. CalcResolvedWeight writes its result back into
 * the state that CalcSplitWeights reads, which is why a full pass runs it first.
 */
#include "toolkit/core/Toolkit.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "balance/VectorMath.h"
#include "model/Units.h"

namespace orvella {

// The five rows match the 0..4 range that ToolkitFields gives ToolkitMaterial, and the row order
// is the stored index.
const std::array<MaterialEntry, 5> MaterialTable{{
    {"Steel", 4.5056f},
    {"Aluminum", 1.5815f},
    {"Copper", 5.1364f},
    {"Brass", 4.866f},
    {"Iron", 4.16f},
}};

// Six grades from coarsest to finest, matching the 0..5 range of ToolkitGrade; the default grade 3
// selects G 2.5.
const std::array<GradeEntry, 6> GradeTable{{
    {40.0f, "Car Wheels and Rims"},
    {16.0f, "Auto Drive Shafts, Crushing and Agricultural Equipment"},
    {6.3f, "Process Rotors, Centrifuges, Fans, Flywheels, Pumps"},
    {2.5f, "Turbines, Blowers, Machine Tools, Large and Medium Motors"},
    {1.0f, "Jet Engines, Recorder Drives, Grinding Machines"},
    {0.4f, "Armatures and Shafts Of Precision Grinding Machines"},
}};

const std::array<const char*, 2> StockShapeNames{"Flat", "Round"};

// GradeTable.at throws std::out_of_range for an index outside 0..5, whereas CalcTolerance falls
// back to G 0.
std::string GradeText(int grade) {
  return FormatPattern(GradeTable.at(static_cast<std::size_t>(grade)).G, "##0.0");
}

namespace {

// Quot returns this for a zero divisor and Step refuses it, so a division by zero leaves its
// target as it was.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cone of a 118-degree drill point is this many hole radii high.
constexpr double kDrillPoint = 0.6009;

double Rad(double degrees) {
  return degrees * kPi / 180.0;
}

// A division that fails as the calculators' arithmetic does: a zero divisor
// gives NaN, so the statement it is part of is skipped by Step.
double Quot(double a, double b) {
  return b == 0 ? kNaN : a / b;
}

// One step of a calculator: the target takes the value only when no
// operation of the step failed (NaN or infinity) and the value fits the
// target; otherwise the target keeps what it had.
template <typename T>
void Step(T& target, double value) {
  // Catches NaN from Quot or from invalid math, and infinity from double overflow.
  if (!std::isfinite(value)) return;
  if constexpr (std::is_same_v<T, float>) {
    // A finite double beyond FLT_MAX would become infinity when narrowed, so float targets refuse
    // it as well; for example, 1e39 leaves a float target unchanged.
    if (std::fabs(value) > FLT_MAX) return;
  }
  target = static_cast<T>(value);
}

// The polar rule of the rectangular-to-polar conversion; a magnitude that
// overflows leaves both values as they were.
void Polar(float x, float y, float& magnitude, float& degrees) {
  // Callers start magnitude and degrees at 0, so a failure here shows a result of 0 at 0 degrees.
  try {
    const PolarVec p = RectToPolar(x, y);
    magnitude = p.mag;
    degrees = p.deg;
  } catch (const ArithmeticFailure&) {
  }
}

std::string Deg000(double degrees) {
  return FormatPattern(degrees, "000");
}

const char* const kCrLf = "\r\n";

}  // namespace

// The factors, labels and density must be in place before any calculator runs, because every Calc
// method reads them.
Toolkit::Toolkit(ToolkitState& state, Operator& ui) : State(state), ui_(ui) {
  SetUnitLabels();
  SetDensity();
}

void Toolkit::SetUnitLabels() {
  // ToolkitUnits 1 is metric: the factors are centimetres per inch, grams per ounce (453.6/16 ≈
  // 28.35), kilograms per pound and newtons per pound-force.
  if (State.ToolkitUnits == 1) {
    LengthFactor = 2.54f;
    SmallWeightFactor = static_cast<Single>(453.6 / 16);
    WeightFactor = 0.4536f;
    ForceFactor = 4.4484f;
    LengthName = "cm", SmallWeightName = "gr", WeightName = "kgs", ForceName = "N";
  } else {
    LengthFactor = SmallWeightFactor = WeightFactor = ForceFactor = 1;
    LengthName = "in", SmallWeightName = "oz", WeightName = "lbs", ForceName = "lbf";
  }
  // For example, metric gives "  (cm):  " and, for unbalance, "  (gr-cm):  ".
  const auto label = [](const std::string& unit) { return "  (" + unit + "):  "; };
  LengthLabel = label(LengthName);
  AngleLabel = label(kDegreeSign);
  SmallWeightLabel = label(SmallWeightName);
  WeightLabel = label(WeightName);
  UnbalanceLabel = label(SmallWeightName + "-" + LengthName);
  ForceLabel = label(ForceName);
  SpeedLabel = label("rpm");
}

// A bad index keeps the previous density, and if the first index is bad the initial 0 stays, so
// the weights computed from it come out 0.
void Toolkit::SetDensity() {
  const int material = State.ToolkitMaterial;
  if (material >= 0 && material < static_cast<int>(MaterialTable.size()))
    Density = MaterialTable[static_cast<std::size_t>(material)].density;
}

void Toolkit::RecalcToolkit(int group) {
  // The density is refreshed before the Loading and group checks, so it follows ToolkitMaterial
  // even when nothing is calculated.
  SetDensity();
  if (Loading || group < 0 || group > 8) return;
  const auto& s = State;
  const bool all = group == kAllCalculators;
  // Resolve runs before Split in a full pass because it writes SplitEffectiveWeight and
  // SplitEffectiveAngle, which CalcSplitWeights reads.
  if (all || group == kResolveGroup) CalcResolvedWeight();
  if (all || group == kChordGroup) CalcChordAngleArc();
  if (all || group == kTrialGroup) CalcTrialWeight();
  if (all || group == kToleranceGroup) CalcTolerance();
  if (all || group == kSplitGroup) CalcSplitWeights();
  // DrillMode 0 computes a depth from a weight; any other value computes a weight from a depth.
  if (all || group == kDrillGroup) {
    if (s.DrillMode == 0) {
      CalcDrillDepth();
    } else {
      CalcDrillWeight();
    }
  }
  if (all || group == kStockGroup) {
    // The shape picks whether FlatMode or RoundMode applies; mode 0 gives a weight from
    // dimensions, and any other mode gives a length from a weight.
    if ((s.ToolkitStockShape == 0 && s.FlatMode == 0) ||
        (s.ToolkitStockShape == 1 && s.RoundMode == 0)) {
      CalcStockWeight();
    } else {
      CalcStockLength();
    }
  }
  if (all || group == kArcGroup) {
    if (s.ArcMode == 0) {
      CalcArcWeight();
    } else {
      CalcArcLength();
    }
  }
}

bool Toolkit::ValidateEntry(const std::string& text, double min, double max, Single& target) {
  // The number is narrowed to float before the range check, so a value too large for float becomes
  // infinity and is refused.
  const double parsed = LeadingNumber(text);
  const float value = static_cast<float>(parsed);
  if (std::isfinite(value) && min <= value && value <= max) {
    target = value;
    return true;
  }
  ui_.ShowMessage(std::string("Invalid Value Entered") + kCrLf + "( " + FormatMagnitude(min) +
                      " < Value < " + FormatMagnitude(max) + " )",
                  MessageIcon::None);
  return false;
}

bool Toolkit::ValidateGridEntry(const std::string& text, int column, Single& target) {
  const float value = static_cast<float>(LeadingNumber(text));
  // Any column other than 1 gets the angle range 0..360.
  const double max = column == 1 ? 10000 : 360;
  if (std::isfinite(value) && value >= 0 && value <= max) {
    target = value;
    return true;
  }
  ui_.ShowMessage(std::string("Invalid Data Value.") + kCrLf +
                      (column == 1 ? "(0 < Value < 10000.)" : "(0 < Value < 360.)"),
                  MessageIcon::None);
  return false;
}

void Toolkit::CalcRunout() {
  const auto& s = State;
  // Adding 180 degrees to V2's phase negates it, so V3 = V1 − V2 as vectors; for example, V1 at 1
  // @ 0 and V2 at 0.1 @ 90 give x = 1 and y = −0.1, a magnitude of about 1.005.
  float x = 0, y = 0, amp = 0, phase = 0;
  Step(x, s.RunoutV1Amp * std::cos(Rad(s.RunoutV1Phase)) +
              s.RunoutV2Amp * std::cos(Rad(s.RunoutV2Phase + 180.0)));
  Step(y, s.RunoutV1Amp * std::sin(Rad(s.RunoutV1Phase)) +
              s.RunoutV2Amp * std::sin(Rad(s.RunoutV2Phase + 180.0)));
  Polar(x, y, amp, phase);
  RunoutV3Amp = amp;
  RunoutV3Phase = phase;
  RunoutAmpText = FormatMagnitude(amp);
  RunoutPhaseText = Deg000(phase);
}

void Toolkit::CalcResolvedWeight() {
  if (Loading) return;
  auto& s = State;
  float x = 0, y = 0, r = 0, angle = 0;
  // Each weight is added as a vector at its own angle; zero weights are skipped, and a failed term
  // leaves the running sum as it was.
  for (std::size_t i = 0; i < s.ResolveWeights.size(); ++i) {
    const double w = s.ResolveWeights[i];
    if (w == 0) continue;
    Step(x, x + w * std::cos(Rad(s.ResolveAngles[i])));
    Step(y, y + w * std::sin(Rad(s.ResolveAngles[i])));
  }
  Polar(x, y, r, angle);
  ResolvedText = std::string("Effective Weight:") + kCrLf + FormatMagnitude(r) + " " +
                 SmallWeightName + "  @  " + Deg000(angle) + kDegreeSign;
  // The result reaches the split calculator through the state, not through the text.
  s.SplitEffectiveWeight = r;
  s.SplitEffectiveAngle = angle;
}

void Toolkit::CalcTrialWeight() {
  if (Loading) return;
  const auto& s = State;
  float r = 0, k = 0;
  Step(r, Quot(s.TrialRadius, LengthFactor));
  // k grows with the square of the speed in thousands of rpm; for example, 3600 rpm gives 3.6² ×
  // 1.77 ≈ 22.94.
  Step(k, std::pow(s.TrialSpeed / 1000.0, 2) * 1.77);
  if (s.TrialMode == 1) {
    float w = 0, f = 0;
    Step(w, Quot(s.TrialWeight, SmallWeightFactor));
    // The force is k × weight × radius in internal units, converted to the user's force unit only
    // when it is shown.
    Step(f, static_cast<double>(k) * w * r);
    TrialText = "Centrifugal Force" + ForceLabel + FormatMagnitude(f * ForceFactor);
  } else {
    float m = 0, t = 0;
    Step(m, Quot(s.TrialRotorWeight, WeightFactor));
    // A zero k or radius leaves t at 0 instead of dividing; for example, 1000 lbs at a radius of 1
    // in and 3600 rpm gives 0.05 × 1000 / 22.94 ≈ 2.18 oz.
    if (k != 0 && r != 0) Step(t, Quot(0.05 * m, static_cast<double>(k) * r));
    TrialText = "Trial Weight" + SmallWeightLabel + FormatMagnitude(t * SmallWeightFactor);
  }
}

void Toolkit::CalcChordAngleArc() {
  if (Loading) return;
  const auto& s = State;
  const double radius = s.ChordRadius;
  // Cleared first, so a ChordMode outside 0..2 shows nothing.
  ChordText.clear();
  float chord = 0, arc = 0, theta = 0;
  switch (s.ChordMode) {
    case 0: {
      const double angle = s.ChordValues[0];
      // From an angle: chord = 2r·sin(angle/2) and arc = r·angle in radians; for example, r = 1 at
      // 60 degrees gives a chord of 1 and an arc of about 1.047.
      Step(chord, 2 * radius * std::sin(Rad(angle / 2)));
      Step(arc, radius * angle * kPi / 180);
      ChordText = "Chord" + LengthLabel + FormatMagnitude(chord) + kCrLf + kCrLf + "Arc" +
                  LengthLabel + FormatMagnitude(arc);
      break;
    }
    case 1: {
      float x = 0;
      Step(x, Quot(s.ChordValues[1], 2 * radius));
      // The angle whose half-angle sine first exceeds x, in 0.1-degree steps.
      while (std::sin(Rad(theta / 2.0)) <= x) {
        theta = static_cast<float>(theta + 0.1);
        // A chord longer than the diameter (x ≥ 1) is never exceeded, so the search stops just
        // past 180; a chord of 1 on a radius of 1 gives x = 0.5 and stops at about 60.
        if (theta > 180) break;
      }
      Step(arc, radius * theta * kPi / 180);
      ChordText = "Angle" + AngleLabel + Deg000(theta) + kCrLf + kCrLf + "Arc" + LengthLabel +
                  FormatMagnitude(arc);
      break;
    }
    case 2: {
      const double a = s.ChordValues[2];
      // From an arc length: the arc over the radius is the angle in radians, and half of it gives
      // the chord's sine; for example, an arc of π/3 on a radius of 1 gives a chord of 1 and 60
      // degrees.
      Step(chord, 2 * radius * std::sin(Quot(a, 2 * radius)));
      Step(theta, Quot(a * 180, radius * kPi));
      ChordText = "Chord" + LengthLabel + FormatMagnitude(chord) + kCrLf + kCrLf + "Angle" +
                  AngleLabel + Deg000(theta);
      break;
    }
    default:
      break;
  }
}

void Toolkit::CalcTolerance() {
  if (Loading) return;
  const auto& s = State;
  const int grade = s.ToolkitGrade;
  // A grade outside the table falls back to G 0, which makes both limits 0.
  const double g =
      grade >= 0 && grade < static_cast<int>(GradeTable.size()) ? GradeTable[grade].G : 0;
  float m = 0, u = 0;
  Step(m, Quot(s.ToleranceRotorWeight, WeightFactor));
  const double n = s.ToleranceSpeed;
  // A non-positive speed leaves u at 0. For example, grade 3 (G 2.5) with 1000 lbs at 3600 rpm
  // gives 1000 × 5.9 × 2.5 / 3600 ≈ 4.10 oz-in, and the lower limit is 0.4 of that, ≈ 1.64.
  if (n > 0) Step(u, m * 5.9 * g / n);
  float shown = 0, lower = 0;
  // Unbalance is a weight times a length, so both factors apply.
  Step(shown, static_cast<double>(u) * SmallWeightFactor * LengthFactor);
  Step(lower, 0.4 * shown);
  ToleranceText = "Upper Limit Rigid Frames" + UnbalanceLabel + FormatMagnitude(shown) + kCrLf +
                  kCrLf + "Lower Limit Flexible Frames" + UnbalanceLabel + FormatMagnitude(lower);
}

void Toolkit::CalcSplitWeights() {
  if (Loading) return;
  const auto& s = State;
  const double w = s.SplitEffectiveWeight;
  if (s.SplitMode == 1) {
    const double b = s.SplitBalanceWeight;
    // Two equal weights b placed symmetrically add up to at most 2b, so 2b ≤ w has no solution.
    if (2 * b <= w) {
      SplitText = std::string("Solution Not Possible") + kCrLf + "W1 + W2 < Effective Weight";
      return;
    }
    float x = 0, q = 0, half = 0, angle1 = 0, angle2 = 0;
    // The weights sit "half" degrees either side of the effective angle, so 2b·cos(half) = w and
    // half = arccos(w/2b). For example, w = 10 and b = 8 give x = 0.625 and half ≈ 51.3, so at an
    // effective angle of 0 the two angles are ≈ 308.7 and 51.3.
    Step(x, Quot(w, 2 * b));
    // arccos(x) = atan(-x / sqrt(1 - x^2)) + 2 atan(1), in degrees.
    Step(q, Quot(-x, std::sqrt(1.0 - static_cast<double>(x) * x)));
    Step(half, (std::atan(q) + 2 * std::atan(1.0)) * 180 / kPi);
    const double e = s.SplitEffectiveAngle;
    Step(angle1, e - half);
    // Wrapping keeps both angles within 0..360.
    if (angle1 < 0) angle1 += 360;
    Step(angle2, e + half);
    if (angle2 > 360) angle2 -= 360;
    SplitText = " Wt.1 Angle:  " + Deg000(angle1) + " " + kDegreeSign + kCrLf + kCrLf +
                " Wt.2 Angle:  " + Deg000(angle2) + " " + kDegreeSign;
    return;
  }
  const double a1 = s.SplitClosestAngle, a2 = s.SplitSpreadAngle;
  float w1 = 0, w2 = 0;
  // Resolves w at a1 onto the first location and one a2 away: W1 = w·sin(a2−a1)/sin a2 and W2 =
  // w·sin a1/sin a2. For example, w = 10, a1 = 10 and a2 = 30 give about 6.84 and 3.47; a
  // non-positive a2 leaves both at 0.
  if (a2 > 0) {
    Step(w1, Quot(w * std::sin(Rad(a2 - a1)), std::sin(Rad(a2))));
    Step(w2, Quot(w * std::sin(Rad(a1)), std::sin(Rad(a2))));
  }
  SplitText = " W1" + SmallWeightLabel + FormatMagnitude(w1) + kCrLf + kCrLf + " W2" +
              SmallWeightLabel + FormatMagnitude(w2);
}

void Toolkit::CalcDrillWeight() {
  if (Loading) return;
  const auto& s = State;
  float r = 0, h = 0, depth = 0, volume = 0, weight = 0;
  Step(r, Quot(s.DrillDiameter, 2.0 * LengthFactor));
  // The point cone is kDrillPoint radii high; for example, a 1 in drill has r = 0.5 and h ≈ 0.300.
  Step(h, kDrillPoint * r);
  Step(depth, Quot(s.DrillDepth, LengthFactor));
  const double rr = static_cast<double>(r) * r;
  // A hole no deeper than its point is a cone of height depth and radius depth/kDrillPoint; a
  // deeper hole is a full cone plus a cylinder. For example, a 1 in drill 1 in deep in steel gives
  // ≈ 0.628 cubic in × 4.5056 ≈ 2.83 oz.
  if (depth <= h) {
    Step(volume, std::pow(depth / kDrillPoint, 2) * kPi / 3 * depth);
  } else {
    Step(volume, kPi * rr * (depth - h) + (kPi / 3) * rr * h);
  }
  Step(weight, static_cast<double>(volume) * Density);
  DrillText = "Weight" + SmallWeightLabel + FormatMagnitude(weight * SmallWeightFactor);
}

void Toolkit::CalcDrillDepth() {
  if (Loading) return;
  const auto& s = State;
  const double rho = Density;
  float r = 0, h = 0, w = 0, cone = 0, depth = 0;
  Step(r, Quot(s.DrillDiameter, 2.0 * LengthFactor));
  Step(h, kDrillPoint * r);
  Step(w, Quot(s.DrillWeight, SmallWeightFactor));
  const double rr = static_cast<double>(r) * r;
  Step(cone, kPi * rr * h * rho / 3);
  // cone is the weight of the point alone, and a lighter weight means a hole that is only part of
  // that cone. With zero density both branches divide by zero, so depth stays 0.
  if (w <= cone) {
    // The inverse of the cone-only weight.
    const double cube = Quot(3 * w * kDrillPoint * kDrillPoint, rho * kPi);
    Step(depth, cube >= 0 ? std::cbrt(cube) : kNaN);
  } else {
    // The weight above the cone fills a cylinder of area πr², so depth = h + extra/(πr²ρ).
    Step(depth, h + Quot(w - cone, kPi * rr * rho));
  }
  DrillText = "Drill Depth" + LengthLabel + FormatMagnitude(depth * LengthFactor);
}

void Toolkit::CalcStockWeight() {
  if (Loading) return;
  const auto& s = State;
  const double rho = Density;
  float weight = 0;
  if (s.ToolkitStockShape == 0) {
    float len = 0, width = 0, height = 0;
    Step(len, Quot(s.FlatLength, LengthFactor));
    Step(width, Quot(s.FlatWidth, LengthFactor));
    Step(height, Quot(s.FlatHeight, LengthFactor));
    // Flat stock weighs length × width × height × density; round stock weighs π(d/2)² × length ×
    // density.
    Step(weight, static_cast<double>(len) * width * height * rho);
    FlatText = "Weight" + SmallWeightLabel + FormatMagnitude(weight * SmallWeightFactor);
  } else {
    float diameter = 0, len = 0;
    Step(diameter, Quot(s.RoundDiameter, LengthFactor));
    Step(len, Quot(s.RoundLength, LengthFactor));
    Step(weight, std::pow(diameter / 2.0, 2) * kPi * len * rho);
    RoundText = "Weight" + SmallWeightLabel + FormatMagnitude(weight * SmallWeightFactor);
  }
}

void Toolkit::CalcStockLength() {
  if (Loading) return;
  const auto& s = State;
  const double rho = Density;
  float len = 0;
  if (s.ToolkitStockShape == 0) {
    float width = 0, height = 0, weight = 0;
    Step(width, Quot(s.FlatWidth, LengthFactor));
    Step(height, Quot(s.FlatHeight, LengthFactor));
    Step(weight, Quot(s.FlatWeight, SmallWeightFactor));
    // A zero width, height or density leaves the length at 0 rather than dividing.
    if (width != 0 && height != 0 && rho != 0)
      Step(len, Quot(weight, static_cast<double>(width) * height * rho));
    FlatText = "Length:" + LengthLabel + FormatMagnitude(len * LengthFactor);
  } else {
    float radius = 0, weight = 0;
    Step(radius, Quot(s.RoundDiameter, 2.0 * LengthFactor));
    Step(weight, Quot(s.RoundWeight, SmallWeightFactor));
    if (rho != 0 && radius != 0)
      Step(len, Quot(weight, rho * kPi * static_cast<double>(radius) * radius));
    RoundText = "Length:" + LengthLabel + FormatMagnitude(len * LengthFactor);
  }
}

void Toolkit::CalcArcWeight() {
  if (Loading) return;
  const auto& s = State;
  float radius = 0, len = 0, w = 0, theta = 0, k = 0, e = 0;
  Step(radius, Quot(s.ArcRadius, LengthFactor));
  Step(len, Quot(s.ArcLength, LengthFactor));
  Step(w, Quot(s.ArcWeight, SmallWeightFactor));
  // A non-positive radius leaves theta and k at 0, so the result shows 0 weight at 0 degrees.
  if (radius > 0) {
    Step(theta, Quot(len * 180.0, radius * kPi));
    // k is chord over arc, 2·sin(θ/2)/θ in radians: a uniform strip acts as its weight times k at
    // its middle; for example, 60 degrees gives k ≈ 0.955.
    Step(k, Quot(360 * std::sin(Rad(theta / 2.0)), theta * kPi));
  }
  Step(e, static_cast<double>(w) * k);
  ArcText = "Effective Weight" + SmallWeightLabel +
            FormatMagnitude(std::fabs(e) * SmallWeightFactor) + kCrLf + kCrLf + "Degrees of Arc" +
            AngleLabel + Deg000(theta);
}

void Toolkit::CalcArcLength() {
  if (Loading) return;
  const auto& s = State;
  float radius = 0, required = 0, q = 0;
  Step(radius, Quot(s.ArcRadius, LengthFactor));
  Step(required, Quot(s.ArcWeight, SmallWeightFactor));
  // q turns weight per user length into ounces per inch: multiply by the length factor, then
  // divide by the weight factor.
  Step(q, Quot(static_cast<double>(s.ArcWeightPerLength) * LengthFactor, SmallWeightFactor));
  float theta = 0, e = 0, len = 0, k = 0;
  // Lengthen the strip in 0.2-degree steps until its effective weight is
  // reached; past 170 degrees the strip no longer acts near one angle.
  while (e < required) {
    // Each step recomputes the arc length, k and the strip's effective weight from scratch at the
    // new angle.
    theta = static_cast<float>(theta + 0.2);
    Step(len, radius * theta * kPi / 180);
    Step(k, Quot(360 * std::sin(Rad(theta / 2.0)), theta * kPi));
    Step(e, static_cast<double>(k) * len * q);
    if (theta > 170) break;
  }
  // A required weight of 0 or less skips the loop and shows zeros, while a q of 0 never reaches
  // the weight and ends here.
  if (theta >= 170) {
    ArcText = std::string("--- Invalid Calculation --- ") + kCrLf + "  Degrees of Arc > 170 " +
              kDegreeSign;
    return;
  }
  float strip = 0;
  // This is the strip's actual weight, len × q, not its effective weight, in the user's unit.
  Step(strip, static_cast<double>(len) * q * SmallWeightFactor);
  ArcText = "Arc Length" + LengthLabel + FormatMagnitude(len * LengthFactor) + kCrLf +
            "Arc Weight" + SmallWeightLabel + FormatMagnitude(strip) + kCrLf + "Degrees of Arc" +
            AngleLabel + Deg000(theta);
}

}  // namespace orvella
