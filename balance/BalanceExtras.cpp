/*
 * Reads and writes the balancing options kept in the project's companion JSON and runs the
 * solution with those options applied. ExtrasFromJson reads leniently: a value of the wrong type,
 * a non-finite value or a non-positive value falls back to 0 or a default instead of failing.
 * ExtrasToJson writes into an already loaded document and replaces only its solver, iso and pieces
 * keys, which is why SaveBalanceExtras loads the companion first. The report sections and the
 * window rows both go through IsoInputsFor, and each evaluates the ISO verdict only in trim mode
 * with inputs that CheckIsoInputs accepts.
 */
#include "balance/BalanceExtras.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "balance/PlaneDependence.h"
#include "balance/ReportSections.h"
#include "model/Units.h"

namespace orvella {

namespace {

using Json = nlohmann::ordered_json;

int PlaneCountOf(const Project& m) {
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

// A list of numbers of at most 7 entries; anything else reads as empty.
std::vector<double> Numbers(const Json& j, const char* key) {
  std::vector<double> out;
  if (!j.is_object() || !j.contains(key) || !j[key].is_array()) return out;
  for (const Json& v : j[key]) {
    // Entries beyond kMaxPlanes are dropped.
    if (out.size() == static_cast<std::size_t>(kMaxPlanes)) break;
    const double d = v.is_number() ? v.get<double>() : 0.0;
    // A bad entry keeps its place as 0, so index i still belongs to plane i + 1.
    out.push_back(std::isfinite(d) && d > 0 ? d : 0.0);
  }
  return out;
}

// Per channel weights, 8 entries: a missing, negative or unreadable entry
// reads as `unset` (0 is a weight: the sensor is left out).
std::vector<double> ChannelWeights(const Json& j, double unset) {
  std::vector<double> out(kChannels, unset);
  if (!j.is_array()) return out;
  for (std::size_t i = 0; i < out.size() && i < j.size(); ++i) {
    // An unreadable entry becomes -1 so that the d >= 0 test below leaves it at `unset`.
    const double d = j[i].is_number() ? j[i].get<double>() : -1.0;
    if (std::isfinite(d) && d >= 0) out[i] = d;
  }
  return out;
}

double Number(const Json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return 0;
  const double d = j[key].get<double>();
  return std::isfinite(d) && d > 0 ? d : 0;
}

}  // namespace

const std::array<WeightUnit, 3> kWeightUnits{{{"g", 1}, {"oz", 28.35}, {"kg", 1000}}};

std::size_t WeightUnitIndex(double gramsPerUnit) {
  for (std::size_t i = 0; i < kWeightUnits.size(); ++i)
    if (std::fabs(kWeightUnits[i].grams - gramsPerUnit) <= 1e-9 * kWeightUnits[i].grams) return i;
  return 0;
}

const WeightUnit& WeightUnitNamed(const std::string& name) {
  for (const WeightUnit& u : kWeightUnits)
    if (name == u.name) return u;
  return kWeightUnits[0];
}

BalanceExtras ExtrasFromJson(const Json& doc) {
  BalanceExtras e;
  const Json solver = doc.is_object() ? doc.value("solver", Json::object()) : Json::object();
  // Any value other than the exact string "minmax" selects least squares.
  e.solver.minMax = solver.is_object() && solver.contains("method") &&
                    solver["method"].is_string() && solver["method"] == "minmax";
  e.solver.maxWeight = Numbers(solver, "max_weight");
  if (solver.is_object() && solver.contains("sensor_weight"))
    e.solver.sensorWeight = ChannelWeights(solver["sensor_weight"], 1.0);
  if (solver.is_object() && solver.contains("sensor_weight_by_speed") &&
      solver["sensor_weight_by_speed"].is_object()) {
    for (const auto& [key, value] : solver["sensor_weight_by_speed"].items()) {
      const int speed = std::atoi(key.c_str());
      // The key must be the plain decimal form of a positive integer: "1500" is kept, while
      // "01500", "0" and "1500rpm" fail the round trip and are skipped.
      if (speed >= 1 && std::to_string(speed) == key)
        e.solver.speedSensorWeight[speed] = ChannelWeights(value, -1.0);
    }
  }
  const Json iso = doc.is_object() ? doc.value("iso", Json::object()) : Json::object();
  e.iso.grade = Number(iso, "grade");
  e.iso.rotorMassKg = Number(iso, "rotor_mass_kg");
  e.iso.speedRpm = Number(iso, "service_rpm");
  e.iso.radiusMm = Numbers(iso, "radius_mm");
  e.iso.bearingDistanceMm = Numbers(iso, "bearing_distance_mm");
  const Json pieces = doc.is_object() ? doc.value("pieces", Json()) : Json();
  if (pieces.is_object() && pieces.contains("masses") && pieces["masses"].is_array()) {
    PieceOptions o;
    for (const Json& v : pieces["masses"])
      if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() > 0)
        o.masses.push_back(v.get<double>());
    const double perHole = Number(pieces, "per_hole");
    // A missing per_hole reads as 0 and is clamped to 1; 2.9 truncates to 2.
    o.perHole = std::clamp(static_cast<int>(perHole), 1, 6);
    if (pieces.contains("holes") && pieces["holes"].is_array()) {
      for (const Json& h : pieces["holes"]) {
        PiecePlane plane;
        // A malformed hole entry still adds a default plane, so the list index stays the plane
        // index.
        if (h.is_array() && h.size() == 2 && h[0].is_number_integer() && h[1].is_number()) {
          plane.holes = std::clamp(h[0].get<int>(), 0, 360);
          const double offset = h[1].get<double>();
          plane.offsetDegrees =
              std::isfinite(offset) ? std::fmod(std::fmod(offset, 360) + 360, 360) : 0;
        }
        if (o.planes.size() < static_cast<std::size_t>(kMaxPlanes)) o.planes.push_back(plane);
      }
    }
    // Pieces count only when at least one positive mass was read; otherwise they stay unset and a
    // save removes the key.
    if (!o.masses.empty()) e.pieces = o;
  }
  const double grams = Number(iso, "grams_per_weight_unit");
  // A missing or non-positive value means grams.
  e.iso.gramsPerWeightUnit = grams > 0 ? grams : 1;
  return e;
}

void ExtrasToJson(const BalanceExtras& e, Json& doc) {
  Json& solver = doc["solver"];
  // A solver value that is not an object is replaced, so the keys below can be assigned.
  if (!solver.is_object()) solver = Json::object();
  solver["method"] = e.solver.minMax ? "minmax" : "least-squares";
  solver["max_weight"] = e.solver.maxWeight;
  // Written only when set, so a companion without weights stays as it was.
  if (!e.solver.sensorWeight.empty()) {
    solver["sensor_weight"] = e.solver.SensorWeightsFor(0);
  } else {
    solver.erase("sensor_weight");
  }
  if (!e.solver.speedSensorWeight.empty()) {
    Json bySpeed = Json::object();
    for (const auto& [speed, weights] : e.solver.speedSensorWeight) {
      // Each speed's list is padded to kChannels with -1, the unset marker that ChannelWeights
      // reads back.
      std::vector<double> w(kChannels, -1.0);
      for (std::size_t i = 0; i < w.size() && i < weights.size(); ++i) w[i] = weights[i];
      bySpeed[std::to_string(speed)] = w;
    }
    solver["sensor_weight_by_speed"] = bySpeed;
  } else {
    solver.erase("sensor_weight_by_speed");
  }
  if (e.pieces) {
    Json holes = Json::array();
    for (const PiecePlane& p : e.pieces->planes) holes.push_back({p.holes, p.offsetDegrees});
    doc["pieces"] = {
        {"masses", e.pieces->masses}, {"per_hole", e.pieces->perHole}, {"holes", holes}};
  } else if (doc.is_object()) {
    doc.erase("pieces");
  }
  Json& iso = doc["iso"];
  if (!iso.is_object()) iso = Json::object();
  iso["grade"] = e.iso.grade;
  iso["rotor_mass_kg"] = e.iso.rotorMassKg;
  iso["service_rpm"] = e.iso.speedRpm;
  iso["radius_mm"] = e.iso.radiusMm;
  iso["bearing_distance_mm"] = e.iso.bearingDistanceMm;
  iso["grams_per_weight_unit"] = e.iso.gramsPerWeightUnit;
}

BalanceExtras LoadBalanceExtras(const Project& m) {
  return ExtrasFromJson(LoadBalx(m).json);
}

bool SaveBalanceExtras(Project& m, const BalanceExtras& e) {
  // Loading first keeps the keys this code does not write.
  BalxDocument doc = LoadBalx(m);
  ExtrasToJson(e, doc.json);
  return SaveBalx(m, doc);
}

bool CalcSolutionWithExtras(Project& m, BalanceSolution& s, const BalanceExtras& e,
                            SolverOutcome& outcome) {
  outcome = SolverOutcome();
  if (!CalcBaseSolution(m, s, e.solver)) return false;
  // Without active options, outcome stays default-constructed and the base solution is returned
  // unchanged.
  if (e.solver.Used()) outcome = ApplySolverOptions(m, s, SolutionReference(m, s), e.solver);
  return true;
}

IsoInputs IsoInputsFor(const Project& m, const BalanceExtras& e) {
  IsoInputs in = e.iso;
  // A speed that is not positive, including NaN, is replaced by the trim run's speed in slot
  // PlaneCount + 1.
  if (!(in.speedRpm > 0)) in.speedRpm = m.RunData.Results[PlaneCountOf(m) + 1].RPM;
  return in;
}

std::string ExtrasReportSections(const Project& m, const BalanceSolution& s, const BalanceExtras& e,
                                 const SolverOutcome& outcome) {
  std::string text = SolverReportSection(m, e.solver, outcome);
  text += SensorWeightSection(m, e.solver, outcome);
  text += PlaneDependenceSection(m, s, e.solver, PlaneDependenceOf(m, s, e.solver));
  if (e.pieces) text += PiecesReportSection(m, s, *e.pieces, PiecesOf(m, s, e.solver, *e.pieces));
  const IsoInputs iso = IsoInputsFor(m, e);
  // CheckIsoInputs returns an empty result only when the inputs are complete, and only then is the
  // verdict added.
  if (m.Run().TrimMode() != 0 && CheckIsoInputs(iso, PlaneCountOf(m)).empty())
    text += IsoReportSection(iso, EvaluateIso(iso, ResidualMasses(m, s)));
  return text;
}

std::vector<PlaneExtrasRow> SolutionExtrasRows(const Project& m, const BalanceSolution& s,
                                               const BalanceExtras& e) {
  const int planes = PlaneCountOf(m);
  std::vector<PlaneExtrasRow> rows(static_cast<std::size_t>(planes));
  for (int p = 1; p <= planes; ++p) {
    auto& row = rows[static_cast<std::size_t>(p - 1)];
    const auto i = static_cast<std::size_t>(p - 1);
    if (i < e.solver.maxWeight.size() && e.solver.maxWeight[i] > 0) {
      row.limit = "max. " + FormatMagnitude(e.solver.maxWeight[i]);
      // The relative tolerance treats, for example, a correction of 19.998 or more against a limit
      // of 20 as binding.
      row.binding = s.Corrections[p].mag >= e.solver.maxWeight[i] * (1 - 1e-4);
    }
  }
  const IsoInputs iso = IsoInputsFor(m, e);
  if (m.Run().TrimMode() != 0 && CheckIsoInputs(iso, planes).empty()) {
    const IsoVerdict v = EvaluateIso(iso, ResidualMasses(m, s));
    // The verdict is in g mm; the window shows it in the unit the
    // corrections are in, so the figures read against the grid's masses.
    const WeightUnit& unit = kWeightUnits[WeightUnitIndex(iso.gramsPerWeightUnit)];
    // The verdict is in gram-millimetres; dividing by grams per unit shows, for example, 5013 g-mm
    // as about 176.8 oz-mm.
    for (std::size_t i = 0; i < v.planes.size(); ++i)
      rows[i].iso = FormatMagnitude(v.planes[i].residual / unit.grams) + " of " +
                    FormatMagnitude(v.planes[i].permissible / unit.grams) + " " + unit.name +
                    "-mm: " + (v.planes[i].pass ? "PASS" : "FAIL");
  }
  return rows;
}

}  // namespace orvella
