/*
 * Saves a solution's influence coefficients as JSON and solves a later project from them without
 * its trial runs. CoefficientsOfSolution captures the coefficients, each response channel's
 * identity and the mean speed. CoefficientsToJson, CoefficientsFromJson and the text wrappers move
 * that record through a versioned format that carries unknown top-level keys along. Before the
 * coefficients are used, CoefficientMismatch compares channel identities and SpeedQuestion flags a
 * speed more than 5% off. CalcStoredSolution then rebuilds the response vectors, solves least
 * squares over the included positions and fills the expected results. SolveFromStoredCoefficients
 * applies the user's options on top of that.
 */
#include "balance/StoredCoefficients.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "balance/Runout.h"
#include "balance/SolverOptions.h"
#include "model/Units.h"

namespace orvella {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "orvella-coefficients";
// The one version written, and the newest one read; files with a higher version are refused.
constexpr int kVersion = 1;

int PlaneCountOf(const Project& m) {
  return std::clamp<int>(m.RunData.PlaneCount, 1, kMaxPlanes);
}

// The identity a channel must keep for stored coefficients to apply: its number, trimmed name,
// type, integration, unit label and sensor angle.
CoefficientChannel ChannelOf(const Project& m, int k) {
  const auto& c = m.ProjectSetup.Channels;
  return {k,
          c.ChannelName[k].trimmed(),
          c.ChannelType[k],
          c.Integration[k],
          UnitLabel(m, k),
          c.SensorAngle[k]};
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

template <class T>
T Field(const Json& j, const char* name) {
  // A missing key and a value of the wrong type each become a runtime_error naming the key, so
  // callers deal with a single exception type.
  if (!j.contains(name)) throw std::runtime_error(std::string("no \"") + name + "\"");
  try {
    return j.at(name).get<T>();
  } catch (const Json::exception&) {
    throw std::runtime_error(std::string("\"") + name + "\" has the wrong type");
  }
}

}  // namespace

StoredCoefficients CoefficientsOfSolution(const Project& m, const BalanceSolution& s, Date now) {
  StoredCoefficients k;
  k.date = FormatDate(now);
  const int planes = PlaneCountOf(m);
  k.planes = planes;
  double sum = 0;
  int runs = 0;
  // Mean speed of the initial and trial runs that recorded a positive speed, the trim run left
  // out; e.g. 1800, 1820 and 0 give 1810. With none, rpm is 0, which SpeedQuestion treats as
  // nothing to check.
  for (int r = 0; r <= planes; ++r) {
    if (m.RunData.Results[r].RPM > 0) {
      sum += m.RunData.Results[r].RPM;
      ++runs;
    }
  }
  k.rpm = runs > 0 ? sum / runs : 0;
  // j counts response positions from 1, as InfluenceCoeffs is indexed by position, while the
  // channel record keeps the channel number.
  int j = 0;
  for (int ch : ResponseChannelList(m)) {
    ++j;
    k.channels.push_back(ChannelOf(m, ch));
    std::vector<Complex> row;
    for (int p = 1; p <= planes; ++p)
      row.emplace_back(s.InfluenceCoeffs[j][p].x, s.InfluenceCoeffs[j][p].y);
    k.coefficients.push_back(row);
  }
  k.project = m.ProjectPath;
  return k;
}

Json CoefficientsToJson(const StoredCoefficients& k) {
  Json j = Json::object();
  j["format"] = kFormat;
  j["version"] = kVersion;
  j["date"] = k.date;
  j["project"] = k.project;
  j["rpm"] = k.rpm;
  j["planes"] = k.planes;
  Json channels = Json::array();
  for (std::size_t i = 0; i < k.channels.size(); ++i) {
    const auto& c = k.channels[i];
    Json coeffs = Json::array();
    // Each complex coefficient is written as a two-element array [real, imaginary].
    for (const Complex& v : k.coefficients[i]) coeffs.push_back({v.real(), v.imag()});
    channels.push_back({{"channel", c.channel},
                        {"name", c.name},
                        {"type", c.type},
                        {"integration", c.integration},
                        {"units", c.units},
                        {"sensor_angle", c.sensorAngle},
                        {"coefficients", coeffs}});
  }
  j["channels"] = channels;
  // Unknown keys kept from a file that was read are written back, but never over a key that is
  // written above.
  for (const auto& [key, value] : k.unknown.items())
    if (!j.contains(key)) j[key] = value;
  return j;
}

StoredCoefficients CoefficientsFromJson(const Json& j) {
  // A file is recognised only by its format string; anything else is refused before any other
  // field is read.
  if (!j.is_object() || !j.contains("format") || !j["format"].is_string() || j["format"] != kFormat)
    throw std::runtime_error("not a coefficients file");
  const int version = Field<int>(j, "version");
  if (version < 1 || version > kVersion)
    throw std::runtime_error("version " + std::to_string(version) + " is not supported");
  StoredCoefficients k;
  k.date = Field<std::string>(j, "date");
  // project is optional and is ignored unless it is a string.
  if (j.contains("project") && j["project"].is_string())
    k.project = j["project"].get<std::string>();
  k.rpm = Field<double>(j, "rpm");
  k.planes = Field<int>(j, "planes");
  if (k.planes < 1 || k.planes > kMaxPlanes) throw std::runtime_error("\"planes\" out of range");
  const Json channels = Field<Json>(j, "channels");
  // An empty array is refused, as is one listing more than 7 channels.
  if (!channels.is_array() || channels.empty() || channels.size() > 7)
    throw std::runtime_error("\"channels\" must list 1 to 7 channels");
  for (const Json& c : channels) {
    CoefficientChannel ch;
    ch.channel = Field<int>(c, "channel");
    ch.name = Field<std::string>(c, "name");
    ch.type = Field<int>(c, "type");
    ch.integration = Field<int>(c, "integration");
    ch.units = Field<std::string>(c, "units");
    ch.sensorAngle = Field<double>(c, "sensor_angle");
    const Json coeffs = Field<Json>(c, "coefficients");
    // Every channel must carry exactly one coefficient per plane, so the rows form a full matrix.
    if (!coeffs.is_array() || coeffs.size() != static_cast<std::size_t>(k.planes))
      throw std::runtime_error("channel " + std::to_string(ch.channel) + " needs " +
                               std::to_string(k.planes) + " coefficients");
    std::vector<Complex> row;
    for (const Json& v : coeffs) {
      if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw std::runtime_error("a coefficient must be [real, imaginary]");
      const Complex z{v[0].get<double>(), v[1].get<double>()};
      // Zero coefficients are refused because the one-plane solve divides by each coefficient;
      // non-finite ones would spread through every correction.
      if (!std::isfinite(z.real()) || !std::isfinite(z.imag()) || z == Complex{})
        throw std::runtime_error("a coefficient of channel " + std::to_string(ch.channel) +
                                 " is zero or not finite");
      row.push_back(z);
    }
    k.channels.push_back(ch);
    k.coefficients.push_back(row);
  }
  // Top-level keys not listed here go into k.unknown for writing back; unknown keys inside channel
  // objects are dropped.
  static const char* const known[] = {"format", "version", "date",    "project",
                                      "rpm",    "planes",  "channels"};
  for (const auto& [key, value] : j.items())
    if (std::find(std::begin(known), std::end(known), key) == std::end(known))
      k.unknown[key] = value;
  return k;
}

std::string CoefficientsText(const StoredCoefficients& k) {
  // Two-space indentation and a final newline.
  return CoefficientsToJson(k).dump(2) + "\n";
}

StoredCoefficients ParseCoefficientsText(const std::string& text) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Parse errors are rethrown as runtime_error, so callers catch one type for syntax and content
    // errors alike.
    throw std::runtime_error(std::string("not JSON: ") + e.what());
  }
  return CoefficientsFromJson(j);
}

std::string CoefficientMismatch(const Project& m, const StoredCoefficients& k) {
  const std::string head = "The stored coefficients do not fit this project: ";
  // The checks stop at the first difference and return one message: plane count first, then
  // channel count, then each channel in order.
  if (k.planes != PlaneCountOf(m))
    return head + "they are for " + std::to_string(k.planes) +
           " balance plane(s), the project has " + std::to_string(PlaneCountOf(m)) + ".";
  const std::vector<int> channels = ResponseChannelList(m);
  if (channels.size() != k.channels.size())
    return head + "they are for " + std::to_string(k.channels.size()) +
           " response channel(s), the project has " + std::to_string(channels.size()) + ".";
  // Channels are compared pairwise by position, so the same channels in a different order count as
  // a mismatch.
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const CoefficientChannel here = ChannelOf(m, channels[i]);
    const CoefficientChannel& there = k.channels[i];
    const std::string which = "response channel " + std::to_string(i + 1);
    if (here.channel != there.channel)
      return head + which + " is Channel " + std::to_string(there.channel) +
             " in the coefficients, Channel " + std::to_string(here.channel) + " here.";
    const std::string ch = "Channel " + std::to_string(here.channel);
    if (here.name != there.name)
      return head + ch + " is named " + Quoted(there.name) + " in the coefficients, " +
             Quoted(here.name) + " here.";
    if (here.type != there.type)
      return head + ch + " is of type " + Quoted(ChannelTypeName(there.type)) +
             " in the coefficients, " + Quoted(ChannelTypeName(here.type)) + " here.";
    if (here.integration != there.integration)
      return head + ch + " has integration " + std::to_string(there.integration) +
             " in the coefficients, " + std::to_string(here.integration) + " here.";
    if (here.units != there.units)
      return head + ch + " is in " + Quoted(there.units) + " in the coefficients, " +
             Quoted(here.units) + " here.";
    // Sensor angles are doubles and are compared within 1e-6 rather than exactly.
    if (std::fabs(here.sensorAngle - there.sensorAngle) > 1e-6)
      return head + ch + " has its sensor at " + FormatMagnitude(there.sensorAngle) +
             " degrees in the coefficients, " + FormatMagnitude(here.sensorAngle) + " here.";
  }
  return "";
}

std::string SpeedQuestion(const Project& m, const StoredCoefficients& k) {
  const double rpm = m.RunData.Results[0].RPM;
  // No question when the stored speed is not positive or the initial run lies within 5% of it;
  // e.g. stored 1000 RPM accepts 950 to 1050. The initial run is compared even in trim mode.
  if (!(k.rpm > 0) || std::fabs(rpm - k.rpm) <= 0.05 * k.rpm) return "";
  return "The initial run was made at " + FormatMagnitude(rpm) +
         " RPM, the stored coefficients at " + FormatMagnitude(k.rpm) +
         " RPM.\nUse the stored coefficients anyway?";
}

std::vector<Complex> StoredReference(const Project& m, const BalanceSolution& s) {
  // Unlike SolutionReference, a kept trial weight plays no part: the reference is the trim run or
  // the initial run.
  const int slot = m.Run().TrimMode() != 0 ? PlaneCountOf(m) + 1 : 0;
  std::vector<Complex> b;
  const int n = static_cast<int>(ResponseChannelList(m).size());
  for (int j = 1; j <= n; ++j)
    b.emplace_back(s.ResponseVectors[slot][j].x, s.ResponseVectors[slot][j].y);
  return b;
}

bool CalcStoredSolution(Project& m, const StoredCoefficients& k, BalanceSolution& s) {
  // s is reset before any check, so a failed call still leaves a reset solution marked as coming
  // from stored coefficients.
  s = BalanceSolution();
  s.FromStoredCoefficients = true;
  const std::string mismatch = CoefficientMismatch(m, k);
  if (!mismatch.empty()) {
    m.ui().ShowMessage(mismatch);
    return false;
  }
  const int planes = PlaneCountOf(m);
  const bool trim = m.Run().TrimMode() != 0;
  const int slot = trim ? planes + 1 : 0;
  const std::vector<int> channels = ResponseChannelList(m);
  const int n = static_cast<int>(channels.size());
  for (int j = 1; j <= n; ++j) {
    const int ch = channels[static_cast<std::size_t>(j - 1)];
    float amp = m.RunData.Results[slot].Amp1x[ch];
    float degrees = m.RunData.Results[slot].Phase1x[ch];
    // Runout is removed first, so the reference vector is the compensated reading.
    CompensateRunout(m, ch, amp, degrees);
    s.ResponseVectors[slot][j] = PolarToRect(amp, degrees);
    // An amplitude that is zero, negative or NaN after compensation stops the whole solve with a
    // message naming the channel.
    if (!(amp > 0)) {
      m.ui().ShowMessage(std::string(trim ? "Unable to Calculate a Trim Balance Solution."
                                          : "Unable to Calculate a Trial Balance Solution.") +
                         "\nThe 1x Amplitude value for Channel " + FormatStr(ch) +
                         "\nmust be > 0.");
      return false;
    }
    for (int p = 1; p <= planes; ++p) {
      const Complex a =
          k.coefficients[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(p - 1)];
      // The coefficients are narrowed to float into the solution's own matrix, and the solve below
      // reads them back from there, so it uses the values the solution holds.
      s.InfluenceCoeffs[j][p] = {static_cast<float>(a.real()), static_cast<float>(a.imag())};
    }
  }

  // Corrections by the program's rules, over the included positions.
  const std::vector<Complex> b = StoredReference(m, s);
  // Only channels that are not excluded enter the solve; sensor weights play no part here.
  std::vector<std::size_t> used;
  for (std::size_t j = 0; j < channels.size(); ++j)
    if (m.ProjectSetup.Channels.ExcludeFromSolution[channels[j]] == 0) used.push_back(j);
  const auto coeff = [&](std::size_t j, std::size_t p) {
    return Complex{s.InfluenceCoeffs[static_cast<int>(j) + 1][static_cast<int>(p) + 1].x,
                   s.InfluenceCoeffs[static_cast<int>(j) + 1][static_cast<int>(p) + 1].y};
  };
  std::vector<Complex> c(static_cast<std::size_t>(planes));
  if (planes == 1) {
    Complex sum = 0;
    // One plane: each position asks for -b/a and the correction is their plain average, e.g. asks
    // of 2 and 4 give 3. With every position excluded, the correction stays 0.
    for (std::size_t j : used) sum += b[j] / coeff(j, 0);
    if (!used.empty()) c[0] = -sum / static_cast<double>(used.size());
  } else {
    // Normal equations A^H A x = A^H b, solved by Gauss-Jordan on a copy.
    const auto P = static_cast<std::size_t>(planes);
    // g holds A^H A row-major and rhs holds A^H b; largest is the biggest diagonal entry, the
    // scale for the singularity test.
    std::vector<Complex> g(P * P), rhs(P);
    double largest = 0;
    for (std::size_t p = 0; p < P; ++p) {
      for (std::size_t j : used) rhs[p] += std::conj(coeff(j, p)) * b[j];
      for (std::size_t q = 0; q < P; ++q)
        for (std::size_t j : used) g[p * P + q] += std::conj(coeff(j, p)) * coeff(j, q);
      largest = std::max(largest, std::abs(g[p * P + p]));
    }
    for (std::size_t col = 0; col < P; ++col) {
      // Partial pivoting: the row with the largest magnitude in this column is swapped up.
      std::size_t pivot = col;
      for (std::size_t r = col + 1; r < P; ++r)
        if (std::abs(g[r * P + col]) > std::abs(g[pivot * P + col])) pivot = r;
      // A pivot not above 1e-12 of the largest diagonal entry, or a NaN pivot, stops the solve
      // with a message.
      if (!(std::abs(g[pivot * P + col]) > 1e-12 * largest)) {
        m.ui().ShowMessage(kSingularMatrixMessage);
        return false;
      }
      for (std::size_t q = 0; q < P; ++q) std::swap(g[col * P + q], g[pivot * P + q]);
      std::swap(rhs[col], rhs[pivot]);
      // Elimination runs both above and below the pivot, leaving g diagonal, so each unknown is
      // its rhs over its diagonal entry.
      for (std::size_t r = 0; r < P; ++r) {
        if (r == col) continue;
        const Complex f = g[r * P + col] / g[col * P + col];
        for (std::size_t q = 0; q < P; ++q) g[r * P + q] -= f * g[col * P + q];
        rhs[r] -= f * rhs[col];
      }
    }
    // The sign flips because the corrections must cancel the response: A c = -b.
    for (std::size_t p = 0; p < P; ++p) c[p] = -rhs[p] / g[p * P + p];
  }
  for (int p = 1; p <= planes; ++p) {
    const Complex v = c[static_cast<std::size_t>(p - 1)];
    s.Corrections[p] = RectToPolar(static_cast<float>(v.real()), static_cast<float>(v.imag()));
  }
  s.SolutionValid = true;
  // Default options, none of them used, keep these corrections and fill in the expected results
  // and splits, with b as the reference.
  ApplySolverOptions(m, s, b, SolverOptions{});
  return true;
}

bool SolveFromStoredCoefficients(Project& m, const StoredCoefficients& k,
                                 const SolverOptions& options, BalanceSolution& s,
                                 SolverOutcome& outcome) {
  // outcome is reset so that a failure, or no options in use, leaves no earlier figures behind.
  outcome = SolverOutcome();
  if (!CalcStoredSolution(m, k, s)) return false;
  // The options run on top only when one is set; StoredReference gives the same reference that
  // CalcStoredSolution used.
  if (options.Used()) outcome = ApplySolverOptions(m, s, StoredReference(m, s), options);
  return true;
}

}  // namespace orvella
