/*
 * Runs the stored-coefficient mode: it reads and checks a coefficients file, switches the mode on
 * and off, resumes it from the project's companion file and solves from the stored coefficients.
 * Every path that accepts a file goes through ReadChecked, so reading, parsing and the fit to the
 * project are judged in one place. The mode state lives in the caller's StoredCoefficientMode,
 * while KeepMode writes the choice that must survive a restart to the companion file. A speed the
 * operator has agreed to is remembered in acceptedRpm, so it is not asked about again.
 */
#include "mainwindow/core/StoredMode.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "mainwindow/core/StepRules.h"
#include "model/BalxFile.h"
#include "model/Units.h"

namespace orvella {

const char* const kStoredSolutionCaption = "Stored Solution";

namespace {

constexpr const char* kBalxKey = "stored_coefficients";

int Planes(const Project& m) {
  return PlanesOf(m);
}

// The run slot the current solution corrects: the trim run in trim mode,
// else the initial run.
int CorrectedSlot(const Project& m) {
  return m.Run().TrimMode() != 0 ? Planes(m) + 1 : 0;
}

// Writes the mode into the companion file, keeping every other key.
void KeepMode(Project& m, bool on, const std::string& file) {
  BalxDocument doc = LoadBalx(m);
  nlohmann::ordered_json& entry = doc.json[kBalxKey];
  // An entry of another kind is replaced wholesale, so the two keys can always be set on an
  // object.
  if (!entry.is_object()) entry = nlohmann::ordered_json::object();
  entry["mode"] = on ? "stored" : "procedure";
  // The file name is written even when leaving the mode, so the companion file keeps the last file
  // chosen.
  entry["file"] = file;
  SaveBalx(m, doc);
}

// The coefficients in `file`, or the reason they cannot be used.
std::optional<StoredCoefficients> ReadChecked(Project& m, const std::string& file,
                                              std::string& why) {
  int error = 0;
  const auto bytes = m.files().ReadAll(file, &error, kSettingsFileLimit);
  if (!bytes) {
    // An unreadable file is refused, with its name in the reason.
    why = "Unable to read " + file + ".";
    return std::nullopt;
  }
  StoredCoefficients k;
  try {
    // Parse errors surface as runtime_error, and their text becomes part of the reason shown.
    k = ParseCoefficientsText(std::string(bytes->begin(), bytes->end()));
  } catch (const std::runtime_error& e) {
    why = file + " holds no stored coefficients: " + e.what() + ".";
    return std::nullopt;
  }
  // A non-empty mismatch text is the refusal; an empty one means the coefficients fit the
  // project's planes and channels.
  why = CoefficientMismatch(m, k);
  if (!why.empty()) return std::nullopt;
  return k;
}

}  // namespace

std::vector<int> StoredModeSteps(const Project& m) {
  const int p = Planes(m);
  return {0, 2 * p + 1, 2 * p + 2, 2 * p + 3};
}

bool IsStoredModeStep(const Project& m, int step) {
  const auto steps = StoredModeSteps(m);
  return std::find(steps.begin(), steps.end(), step) != steps.end();
}

std::optional<StoredCoefficients> ReadStoredCoefficients(Project& m, const std::string& file,
                                                         std::set<float>* acceptedRpm) {
  std::string why;
  auto k = ReadChecked(m, file, why);
  if (!k) {
    m.ui().ShowMessage(why, MessageIcon::Exclamation);
    return std::nullopt;
  }
  // Only a recorded initial run has a speed to compare; the solution asks
  // again for a run recorded later.
  const std::string question = m.RunData.Results[0].RPM > 0 ? SpeedQuestion(m, *k) : "";
  if (!question.empty()) {
    if (!m.ui().AskYesNo(question, MessageIcon::Question)) return std::nullopt;
    // Remembering the initial run's speed here keeps CalcStoredModeSolution from asking the same
    // question again at that speed.
    if (acceptedRpm) acceptedRpm->insert(m.RunData.Results[0].RPM);
  }
  return k;
}

bool EnterStoredMode(Project& m, StoredCoefficientMode& mode, const std::string& file) {
  std::set<float> accepted;
  auto k = ReadStoredCoefficients(m, file, &accepted);
  if (!k) return false;
  // The mode is changed only after a successful read, so a refused file leaves the caller's mode
  // as it was.
  mode.on = true;
  mode.file = file;
  mode.coefficients = std::move(*k);
  mode.acceptedRpm = std::move(accepted);
  KeepMode(m, true, file);
  return true;
}

void LeaveStoredMode(Project& m, StoredCoefficientMode& mode) {
  const bool was = mode.on;
  mode.on = false;
  mode.acceptedRpm.clear();
  // Nothing is written when the mode was already off; the file name in the mode stays as it was.
  if (was) KeepMode(m, false, mode.file);
}

StoredCoefficientMode ResumeStoredMode(Project& m) {
  StoredCoefficientMode mode;
  const BalxDocument doc = LoadBalx(m);
  const auto& j = doc.json;
  if (!j.contains(kBalxKey) || !j[kBalxKey].is_object()) return mode;
  const auto& entry = j[kBalxKey];
  // The file name is taken even when the mode is off, so the returned mode carries the last file
  // chosen.
  if (entry.contains("file") && entry["file"].is_string())
    mode.file = entry["file"].get<std::string>();
  const bool on = entry.contains("mode") && entry["mode"] == "stored";
  // Stored mode with no file name reads as the procedure.
  if (!on || mode.file.empty()) return mode;
  std::string why;
  auto k = ReadChecked(m, mode.file, why);
  if (!k) {
    m.ui().ShowMessage("This project is balanced from the stored coefficients in " + mode.file +
                           ", which can not be used now:\n" + why +
                           "\nThe balance procedure is shown instead.",
                       MessageIcon::Exclamation);
    // The returned mode stays off but keeps the file name; the companion file is not touched.
    return mode;
  }
  mode.on = true;
  mode.coefficients = std::move(*k);
  return mode;
}

bool StoredModeStillFits(Project& m, StoredCoefficientMode& mode) {
  if (!mode.on) return true;
  const std::string why = CoefficientMismatch(m, mode.coefficients);
  if (why.empty()) return true;
  m.ui().ShowMessage(why + "\nThe balance procedure is shown instead.", MessageIcon::Exclamation);
  // Leaving also writes the procedure mode to the companion file, so a reopened project starts in
  // the procedure.
  LeaveStoredMode(m, mode);
  return false;
}

bool CheckStoredSolutionData(Project& m) {
  const bool trim = m.Run().TrimMode() != 0;
  std::string missing;
  // Slot P + 1 is the trim run, so its caption is OpName[2P + 2]; e.g. P = 3 lists OpName[0] and
  // OpName[8].
  for (int slot : trim ? std::vector<int>{0, Planes(m) + 1} : std::vector<int>{0}) {
    const auto& result = m.RunData.Results[slot];
    bool absent = result.RPM <= 0;
    // Every response channel that ResponseChannels lists needs a 1x amplitude here.
    for (int ch : ResponseChannels(m))
      if (result.Amp1x[ch] <= 0) absent = true;
    if (absent) missing += "\n  " + m.OpName[static_cast<std::size_t>(2 * slot)];
  }
  if (missing.empty()) return true;
  m.ui().ShowMessage(std::string(trim ? "A Trim Balance Solution can not be calculated."
                                      : "A Trial Balance Solution can not be calculated.") +
                         "\nThe following Balance Operation(s) are missing data:\n" + missing,
                     MessageIcon::Exclamation);
  return false;
}

std::string StoredSpeedQuestion(const Project& m, const StoredCoefficients& k) {
  const int slot = CorrectedSlot(m);
  const double rpm = m.RunData.Results[slot].RPM;
  // The negated test treats a NaN speed as unrecorded as well as zero or negative ones.
  if (!(rpm > 0)) return "";
  if (slot == 0) return SpeedQuestion(m, k);
  // A trim run within 5 % of the coefficients' speed asks nothing; e.g. with coefficients stored
  // at 1800 RPM the margin is 90, so 1880 passes and 1900 asks.
  if (!(k.rpm > 0) || std::fabs(rpm - k.rpm) <= 0.05 * k.rpm) return "";
  return "The trim run was made at " + FormatMagnitude(rpm) + " RPM, the stored coefficients at " +
         FormatMagnitude(k.rpm) + " RPM.\nUse the stored coefficients anyway?";
}

bool CalcStoredModeSolution(Project& m, StoredCoefficientMode& mode, const SolverOptions& options,
                            BalanceSolution& s, SolverOutcome& outcome) {
  if (!mode.on) return false;
  const float rpm = m.RunData.Results[CorrectedSlot(m)].RPM;
  const std::string question = StoredSpeedQuestion(m, mode.coefficients);
  // The set is keyed by the exact float speed, so a run recorded again at a different speed asks
  // anew.
  if (!question.empty() && mode.acceptedRpm.count(rpm) == 0) {
    if (!m.ui().AskYesNo(question, MessageIcon::Question)) return false;
    mode.acceptedRpm.insert(rpm);
  }
  // The solve runs only after the question is answered Yes or not needed.
  return SolveFromStoredCoefficients(m, mode.coefficients, options, s, outcome);
}

}  // namespace orvella
