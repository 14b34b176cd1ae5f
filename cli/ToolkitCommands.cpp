/*
 * Runs one balance-toolkit calculator for the `toolkit` subcommand. RunToolkitCommand fills a
 * fresh ToolkitState with defaults and applies each FIELD=VALUE through SetField, which uses the
 * toolkit's own entry check and reads its refusal text from the RecordingOperator. It then applies
 * the --units, --material and --grade options, refreshes the unit labels, runs the named
 * calculator and returns its text. RegisterToolkitCommands binds CLI11's parse results into a
 * shared request that the subcommand's callback passes to RunToolkitCommand.
 */
#include "cli/ToolkitCommands.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "cli/CliSupport.h"
#include "toolkit/core/Toolkit.h"
#include "toolkit/core/ToolkitFields.h"

namespace orvella::cli {

namespace {

// The names CLI11 accepts for NAME; each one must be "runout" or an entry of kEntries in
// RunToolkitCommand, or it reaches the unknown-calculator error.
const std::vector<std::string> kCalculators{"runout", "resolve", "trial", "chord", "tolerance",
                                            "split",  "drill",   "stock", "arc"};

// Each CRLF pair becomes one "\n" ("a\r\nb" gives "a\nb"); a lone "\r" is left as it is.
std::string WithNewlines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

// Folds a multi-line toolkit message into the single line that main prints to stderr.
std::string OneLine(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
  return text;
}

// Stores one FIELD=VALUE through the entry check the toolkit window applies.
void SetField(Toolkit& tk, RecordingOperator& ui, const std::string& assignment) {
  // Splits at the first '=', so the value may itself hold '=': "X=a=b" gives name "X" and text
  // "a=b".
  const auto eq = assignment.find('=');
  if (eq == std::string::npos) throw CommandError("expected FIELD=VALUE, got " + assignment);
  const std::string name = assignment.substr(0, eq);
  const std::string text = assignment.substr(eq + 1);
  const ToolkitField* field = FindToolkitField(name);
  if (!field) throw CommandError("unknown toolkit field " + name);
  // Seeded with the field's current value; whatever ValidateEntry leaves in it is what gets
  // stored.
  Single value = field->single ? *field->single(tk.State) : *field->integer(tk.State);
  // Cleared so that back() is the message from this check, not one left by an earlier field.
  ui.messages.clear();
  if (!tk.ValidateEntry(text, field->entryMin, field->entryMax, value))
    throw CommandError(assignment + ": " + OneLine(ui.messages.empty() ? "" : ui.messages.back()));
  if (field->single) {
    *field->single(tk.State) = value;
  } else {
    // Integer fields refuse a fractional entry such as "3.5" instead of truncating it.
    if (value != std::floor(value)) throw CommandError(assignment + ": not a whole number");
    *field->integer(tk.State) = static_cast<Integer>(value);
  }
}

}  // namespace

std::string RunToolkitCommand(const ToolkitRequest& request) {
  ToolkitState state;
  SetToolkitDefaults(state);
  RecordingOperator ui;
  Toolkit tk(state, ui);
  for (const auto& assignment : request.fields) SetField(tk, ui, assignment);
  // Any text other than "metric" selects 0; the CLI check admits only "english" and "metric".
  if (request.units) state.ToolkitUnits = *request.units == "metric" ? 1 : 0;
  if (request.material) state.ToolkitMaterial = static_cast<Integer>(*request.material);
  if (request.grade) state.ToolkitGrade = static_cast<Integer>(*request.grade);
  // Runs after all fields and options are applied, so the labels follow the final unit setting.
  tk.SetUnitLabels();

  const std::string& name = request.name;
  // Runout has no group recalculation; its two result texts are joined on one line.
  if (name == "runout") {
    tk.CalcRunout();
    return tk.RunoutAmpText + " | " + tk.RunoutPhaseText;
  }
  struct Entry {
    const char* name;
    int group;
    std::string Toolkit::*text;
  };
  // Maps each calculator to the group it recalculates and the member holding its result; stock has
  // none because its text depends on the stock shape.
  static const Entry kEntries[] = {
      {"resolve", kResolveGroup, &Toolkit::ResolvedText},
      {"trial", kTrialGroup, &Toolkit::TrialText},
      {"chord", kChordGroup, &Toolkit::ChordText},
      {"tolerance", kToleranceGroup, &Toolkit::ToleranceText},
      {"split", kSplitGroup, &Toolkit::SplitText},
      {"drill", kDrillGroup, &Toolkit::DrillText},
      {"stock", kStockGroup, nullptr},
      {"arc", kArcGroup, &Toolkit::ArcText},
  };
  for (const auto& e : kEntries) {
    if (name != e.name) continue;
    tk.RecalcToolkit(e.group);
    // A stock shape of 0 reports the flat text; any other value reports the round one.
    if (!e.text) return WithNewlines(state.ToolkitStockShape == 0 ? tk.FlatText : tk.RoundText);
    return WithNewlines(tk.*e.text);
  }
  // Reached by direct callers only, since the CLI check already limits NAME.
  throw CommandError("unknown calculator " + name);
}

void RegisterToolkitCommands(CLI::App& app) {
  // Shared so that the request outlives this function: CLI11 fills it during parsing, and the
  // callback reads it afterwards.
  auto request = std::make_shared<ToolkitRequest>();
  auto* cmd = app.add_subcommand(
      "toolkit", "Run one balance-toolkit calculator on its default inputs changed by FIELD=VALUE");
  cmd->add_option("NAME", request->name,
                  "runout, resolve, trial, chord, tolerance, split, "
                  "drill, stock or arc")
      ->required()
      ->check(CLI::IsMember(kCalculators));
  cmd->add_option("FIELDS", request->fields,
                  "toolkit fields as FIELD=VALUE (arrays as Name[i]=VALUE, i from 0)");
  cmd->add_option("--units", request->units, "english or metric")
      ->check(CLI::IsMember({"english", "metric"}));
  cmd->add_option("--material", request->material, "0 Steel .. 4 Iron")->check(WholeNumber(0, 4));
  cmd->add_option("--grade", request->grade, "balance grade index 0 (G 40) .. 5 (G 0.4)")
      ->check(WholeNumber(0, 5));
  // Any CommandError thrown here propagates out of parse to main, which turns it into exit code 1.
  cmd->callback([request] { std::cout << RunToolkitCommand(*request) << '\n'; });
}

}  // namespace orvella::cli
