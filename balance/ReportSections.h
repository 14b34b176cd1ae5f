// Sections the balance report gains when a correction option is used: the
// worst-sensor solver or weight limits, the stored coefficients a solution
// came from, and the ISO 21940-11 verdict. Each is a block of CR LF lines
// appended to the report text; a report without these options is unchanged.
#pragma once

#include <string>

#include "balance/IsoVerdict.h"
#include "balance/SolverOptions.h"
#include "balance/StoredCoefficients.h"

namespace orvella {

std::string SolverReportSection(const Project& m, const SolverOptions& options,
                                const SolverOutcome& outcome);
// The sensors that weigh other than 1 in the solution ("" when none does).
std::string SensorWeightSection(const Project& m, const SolverOptions& options,
                                const SolverOutcome& outcome);
std::string CoefficientSourceSection(const StoredCoefficients& k, const std::string& file);
std::string IsoReportSection(const IsoInputs& in, const IsoVerdict& v);

// The residual correction masses of a solution, per plane, for the verdict.
std::vector<double> ResidualMasses(const Project& m, const BalanceSolution& s);

}  // namespace orvella
