/*
 * Builds the optional text blocks of the balance report. Each block is a string of CR LF lines
 * that starts with two blank lines, so it stands apart from the text before it. The solver and
 * sensor-weight sections return an empty string when their option is off, so a caller can append
 * them unconditionally. The coefficient-source and ISO sections always produce text.
 * ResidualMasses feeds the ISO verdict with each plane's correction magnitude, over the same
 * clamped plane range the solver section lists.
 */
#include "balance/ReportSections.h"

#include <algorithm>

#include "model/Units.h"

namespace orvella {

namespace {

std::string Line(const std::string& text) {
  return text + "\r\n";
}

std::string Num(double value) {
  return FormatMagnitude(value);
}

}  // namespace

std::string SolverReportSection(const Project& m, const SolverOptions& options,
                                const SolverOutcome& outcome) {
  // Only the worst-sensor solver or a positive weight limit earns this section; least squares with
  // sensor weights alone returns "" here and shows up through SensorWeightSection instead.
  if (!options.minMax && !options.Limited()) return "";
  std::string out = Line("") + Line("");
  out += Line(options.minMax ? "CORRECTION Method:  Minimise the worst sensor"
                             : "CORRECTION Method:  Least squares within weight limits");
  if (outcome.goodmanSetAside) out += Line(kGoodmanSetAsideText);
  if (outcome.goodmanReplaced) out += Line(kGoodmanReplacedText);
  // outcome.worst is the largest residual of the corrections finally chosen, whichever method
  // chose them.
  out += Line("Largest residual:\t" + Num(outcome.worst));
  // Compared like with like: a limited worst-sensor answer with least
  // squares under the same limits; limited least squares with least squares
  // free of them, which shows what the limits cost.
  if (options.minMax && options.Limited())
    out += Line("Least squares within the same limits:\t" + Num(outcome.limitedLeastSquaresWorst));
  else if (options.Limited())
    out += Line("Least squares without limits:\t" + Num(outcome.leastSquaresWorst));
  else
    out += Line("Least squares:   \t" + Num(outcome.leastSquaresWorst));
  // The plane count is clamped, so a count of 0 still lists plane 1 and a larger count stops at
  // kMaxPlanes.
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  for (int p = 1; p <= planes; ++p) {
    const auto i = static_cast<std::size_t>(p - 1);
    // Planes with no entry in maxWeight or a limit of 0 (no limit) are skipped; the negated test
    // skips NaN too.
    if (i >= options.maxWeight.size() || !(options.maxWeight[i] > 0)) continue;
    // A binding vector shorter than the planes reads as not held back for the missing planes.
    const bool binds = i < outcome.binding.size() && outcome.binding[i];
    out += Line("Balance Plane " + FormatStr(p) + "\tmax. weight " + Num(options.maxWeight[i]) +
                (binds ? "\tLIMIT REACHED" : ""));
  }
  return out;
}

std::string SensorWeightSection(const Project& m, const SolverOptions& options,
                                const SolverOutcome& outcome) {
  if (!options.Weighted()) return "";
  std::string out = Line("") + Line("");
  out += Line("SENSOR Weights:");
  // The Goodman note is printed here only when SolverReportSection, which prints it itself,
  // returns "", that is, with neither min-max nor limits.
  if (outcome.goodmanReplaced && !options.minMax && !options.Limited())
    out += Line(kGoodmanReplacedText);
  // Only speed 1's weights, those of the project's own runs, are listed; per-speed weights of
  // other speeds never appear.
  const std::vector<double> w = options.SensorWeightsFor(1);
  for (int ch : ResponseChannelList(m)) {
    const double wc = w[static_cast<std::size_t>(ch - 1)];
    // Sensors at the default weight 1 are omitted; weight 0 is shown as "left out" because it
    // removes the sensor from the solution.
    if (wc == 1) continue;
    out += Line(Trim(m.ProjectSetup.Channels.ChannelName[ch].str()) + "\t" +
                (wc == 0 ? std::string("left out") : Num(wc)));
  }
  return out;
}

std::string CoefficientSourceSection(const StoredCoefficients& k, const std::string& file) {
  std::string out = Line("") + Line("");
  out += Line("COEFFICIENTS From:  " + file);
  // The date is printed as stored, and the project path only when the coefficients carry one.
  out += Line("Stored:\t" + k.date + "\t" + Num(k.rpm) + " RPM" +
              (k.project.empty() ? "" : "\t" + k.project));
  return out;
}

std::string IsoReportSection(const IsoInputs& in, const IsoVerdict& v) {
  std::string out = Line("") + Line("");
  out += Line("ISO 21940-11:   G " + Num(in.grade) + "\t" + Num(in.rotorMassKg) + " kg\t" +
              Num(in.speedRpm) + " RPM");
  out += Line("Permissible residual unbalance:\t" + Num(v.permissible) + " g-mm");
  out += Line("");
  out += Line("\tResidual (g-mm)\tPermissible (g-mm)\tVerdict");
  for (std::size_t p = 0; p < v.planes.size(); ++p) {
    const auto& pv = v.planes[p];
    // Planes are numbered from 1 by their position in v.planes.
    out += Line("Balance Plane " + FormatStr(static_cast<double>(p + 1)) + "\t" + Num(pv.residual) +
                "\t" + Num(pv.permissible) + "\t" + (pv.pass ? "PASS" : "FAIL"));
  }
  // The rotor verdict is taken from v as it is, not recomputed from the per-plane rows.
  out += Line(std::string("Rotor:\t") + (v.pass ? "PASS" : "FAIL"));
  return out;
}

std::vector<double> ResidualMasses(const Project& m, const BalanceSolution& s) {
  std::vector<double> masses;
  const int planes = std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
  // Corrections is indexed from 1, so plane p's magnitude lands at masses[p - 1]; with PlaneCount
  // 0 the clamp still yields one entry, that of plane 1.
  for (int p = 1; p <= planes; ++p) masses.push_back(s.Corrections[p].mag);
  return masses;
}

}  // namespace orvella
