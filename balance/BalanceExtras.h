// The balancing options kept in the project's companion (NAME.balx): the
// worst-sensor solver, the weight limits and the ISO 21940-11 inputs, and
// the solution of the current step with them applied. The main window
// computes through CalcSolutionWithExtras and appends
// ExtrasReportSections to the report; the solution window edits the options
// and shows SolutionExtrasRows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "balance/DiscretePieces.h"
#include "balance/IsoVerdict.h"
#include "balance/SolverOptions.h"
#include "model/BalxFile.h"

namespace orvella {

// The units the project's correction masses (its trial weights, the
// corrections and the weight limits) may be in. The companion stores the
// choice as grams per unit ("iso": "grams_per_weight_unit").
struct WeightUnit {
  const char* name;
  double grams;  // grams per unit
};
extern const std::array<WeightUnit, 3> kWeightUnits;  // g, oz, kg
// The entry whose grams per unit is gramsPerUnit; grams when none is.
std::size_t WeightUnitIndex(double gramsPerUnit);
// The unit named `name` ("g", "oz", "kg"); grams when none is.
const WeightUnit& WeightUnitNamed(const std::string& name);

struct BalanceExtras {
  SolverOptions solver;
  // ISO inputs; the verdict shows when grade, mass and every radius are
  // set. A speed of 0 means the trim run's.
  IsoInputs iso;
  // The pieces the user has; the report lists what to fit when set.
  std::optional<PieceOptions> pieces;
};

BalanceExtras ExtrasFromJson(const nlohmann::ordered_json& doc);
// Writes the "solver", "iso" and (when set, else removes it) "pieces" keys;
// every other key is kept.
void ExtrasToJson(const BalanceExtras& e, nlohmann::ordered_json& doc);

BalanceExtras LoadBalanceExtras(const Project& m);
bool SaveBalanceExtras(Project& m, const BalanceExtras& e);

// CalcBalanceSolution, then the solver options; `outcome` receives what the
// options made of it.
bool CalcSolutionWithExtras(Project& m, BalanceSolution& s, const BalanceExtras& e,
                            SolverOutcome& outcome);

// The ISO inputs with the speed filled in from the trim run where none was
// given.
IsoInputs IsoInputsFor(const Project& m, const BalanceExtras& e);

// The report sections the options add ("" when none is in use; the ISO
// verdict only in a trim solution).
std::string ExtrasReportSections(const Project& m, const BalanceSolution& s, const BalanceExtras& e,
                                 const SolverOutcome& outcome);

// Per plane, what the solution window shows beside the grid.
struct PlaneExtrasRow {
  std::string limit;     // "max. 20.00" or ""
  bool binding = false;  // the correction sits on its limit
  // "145.0 of 5013. g-mm: PASS" in the project's weight unit (oz-mm, kg-mm
  // for the others); "" outside a trim solution.
  std::string iso;
};
std::vector<PlaneExtrasRow> SolutionExtrasRows(const Project& m, const BalanceSolution& s,
                                               const BalanceExtras& e);

}  // namespace orvella
