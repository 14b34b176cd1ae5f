// The balance toolkit's calculators: slow-roll vector subtraction, resolving
// weights into one, trial-weight sizing, chord/angle/arc, permissible residual
// unbalance, splitting a weight onto two locations, and the masses of drill
// holes, stock and arc-shaped strips.
//
// The calculators read only the toolkit's own persisted inputs (ToolkitState,
// kept at the end of the window-layout record) and write multi-line result
// texts ("\r\n" line breaks) that the toolkit window shows in its labels.
// Internally every formula works in inches, ounces, pounds and pounds-force:
// user inputs are divided by the unit factor of their kind and outputs are
// multiplied by it. Stored inputs are never converted when the unit system
// changes; the same numbers are re-read in the new units.
//
// An arithmetic failure (division by zero, overflow, square root of a
// negative) skips the failing step without a message: the value it would have
// set keeps what it had, and the calculation goes on to its result text.
#pragma once

#include <array>
#include <string>

#include "model/Project.h"
#include "model/Services.h"
#include "model/Units.h"

namespace orvella {

struct MaterialEntry {
  const char* name;
  Single density;  // ounces per cubic inch
};
// Index = ToolkitMaterial.
extern const std::array<MaterialEntry, 5> MaterialTable;

struct GradeEntry {
  Single G;             // permissible balance quality, mm/s
  const char* classes;  // example machine classes shown next to the grade list
};
// Index = ToolkitGrade.
extern const std::array<GradeEntry, 6> GradeTable;
// The grade list entry: G formatted with "##0.0".
std::string GradeText(int grade);

// Index = ToolkitStockShape.
extern const std::array<const char*, 2> StockShapeNames;

// The degree sign, as UTF-8.
inline constexpr const char* kDegreeSign = "\u00B0";

// Groups of RecalcToolkit.
enum ToolkitGroup {
  kAllCalculators = 0,
  kResolveGroup = 1,
  kChordGroup = 2,
  kTrialGroup = 3,
  kToleranceGroup = 4,
  kSplitGroup = 5,
  kDrillGroup = 6,
  kStockGroup = 7,
  kArcGroup = 8,
};

class Toolkit {
 public:
  // The state is the toolkit block of the window layout; ValidateEntry
  // reports refused entries through ui.
  Toolkit(ToolkitState& state, Operator& ui);

  ToolkitState& State;

  // Set while the window is being built: RecalcToolkit and every calculator
  // except CalcRunout do nothing.
  bool Loading = false;

  // User units per internal unit (in, oz, lbs, lbf); 1 for English.
  Single LengthFactor = 1, SmallWeightFactor = 1, WeightFactor = 1, ForceFactor = 1;
  std::string LengthName, SmallWeightName, WeightName, ForceName;
  // Inserted between a quantity's name and its value: "  (in):  ".
  std::string LengthLabel, AngleLabel, SmallWeightLabel, WeightLabel, UnbalanceLabel, ForceLabel,
      SpeedLabel;
  Single Density = 0;  // ounces per cubic inch of the selected material

  // Result texts, one per calculator (flat and round stock have one each).
  std::string TrialText, SplitText, ResolvedText, ChordText, ToleranceText, DrillText, FlatText,
      RoundText, ArcText;
  // The V3 row of the runout grid.
  Single RunoutV3Amp = 0, RunoutV3Phase = 0;
  std::string RunoutAmpText, RunoutPhaseText;

  // Selects the four factors for ToolkitUnits and rebuilds the seven labels.
  void SetUnitLabels();
  // Copies the selected material's density; an index outside 0..4 leaves it.
  void SetDensity();
  // SetDensity, then the calculators of a group (0 all, 1..8 one tab's);
  // nothing while Loading or for a group outside 0..8.
  void RecalcToolkit(int group);

  // Reads the longest leading decimal number of text (0 when there is none)
  // as a 32-bit float and stores it into target when min <= value <= max;
  // otherwise tells the operator the accepted range and keeps target.
  bool ValidateEntry(const std::string& text, double min, double max, Single& target);

  // The value typed into an amplitude or weight (column 1, 0..10000) or a
  // phase or angle (column 2, 0..360) cell of the runout and resolving grids:
  // stored when in range, otherwise the operator is told and target kept.
  bool ValidateGridEntry(const std::string& text, int column, Single& target);

  void CalcRunout();
  // Also copies the effective weight and angle into the split calculator.
  void CalcResolvedWeight();
  void CalcTrialWeight();
  void CalcChordAngleArc();
  void CalcTolerance();
  void CalcSplitWeights();
  void CalcDrillWeight();
  void CalcDrillDepth();
  void CalcStockWeight();
  void CalcStockLength();
  void CalcArcWeight();
  void CalcArcLength();

 private:
  Operator& ui_;
};

}  // namespace orvella
