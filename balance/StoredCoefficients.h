// Influence coefficients kept from a trial solution, with what makes them
// valid on another day: the speed, the planes, the response channels
// (number, name, type, integration, units, sensor angle) and the date. A
// machine balanced once can then be balanced again from its initial run
// alone. Stored as JSON ("orvella-coefficients", version 1); fields this
// version does not know are kept and written back.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "balance/BalanceCalcs.h"
#include "balance/MinMaxSolver.h"
#include "balance/SolverOptions.h"

namespace orvella {

struct CoefficientChannel {
  int channel = 0;
  std::string name;
  int type = 0;
  int integration = 0;
  std::string units;
  double sensorAngle = 0;  // degrees
};

struct StoredCoefficients {
  std::string date;  // "dd-mmm-yyyy hh:mm:ss"
  double rpm = 0;    // speed of the runs they came from
  int planes = 0;
  std::vector<CoefficientChannel> channels;        // in response position order
  std::vector<std::vector<Complex>> coefficients;  // [position][plane], per unit weight
  std::string project;                             // where they were measured
  nlohmann::ordered_json unknown = nlohmann::ordered_json::object();
};

// The coefficients of a trial solution just computed, with the project's
// channels and the mean speed of the initial and trial runs.
StoredCoefficients CoefficientsOfSolution(const Project& m, const BalanceSolution& s, Date now);

nlohmann::ordered_json CoefficientsToJson(const StoredCoefficients& k);
// Throws std::runtime_error naming what is wrong.
StoredCoefficients CoefficientsFromJson(const nlohmann::ordered_json& j);
std::string CoefficientsText(const StoredCoefficients& k);
StoredCoefficients ParseCoefficientsText(const std::string& text);

// "" when the coefficients fit the project's planes and response channels,
// else a message naming the first difference.
std::string CoefficientMismatch(const Project& m, const StoredCoefficients& k);

// The question asked when the project's initial run is more than 5 % away
// from the coefficients' speed; "" when it is not.
std::string SpeedQuestion(const Project& m, const StoredCoefficients& k);

// The solution of the current step from stored coefficients: the initial
// run (or, in trim mode, the trim run) corrected with the coefficients by
// the program's own rules (one plane: the mean of the per-channel
// corrections; several: least squares), with expected results and splits.
// Shows the operator's messages and returns false when the runs needed are
// missing or the coefficients do not fit (the speed question is the
// caller's).
bool CalcStoredSolution(Project& m, const StoredCoefficients& k, BalanceSolution& s);

// The response each position is corrected from in CalcStoredSolution.
std::vector<Complex> StoredReference(const Project& m, const BalanceSolution& s);

// CalcStoredSolution, then the solver options on its reference: the
// solution the main window shows and `orvella-cli report --coefficients`
// prints. `outcome` receives what the options made of it.
bool SolveFromStoredCoefficients(Project& m, const StoredCoefficients& k,
                                 const SolverOptions& options, BalanceSolution& s,
                                 SolverOutcome& outcome);

}  // namespace orvella
