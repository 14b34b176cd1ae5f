#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace orvella::cli {

// `toolkit NAME [FIELD=VALUE ...] [--units english|metric] [--material 0..4]
// [--grade 0..5]`: one balance-toolkit calculator on the toolkit's default
// inputs with the given fields changed.
void RegisterToolkitCommands(CLI::App& app);

struct ToolkitRequest {
  std::string name;  // runout, resolve, trial, chord, tolerance, split, drill, stock, arc
  std::vector<std::string> fields{};   // "FIELD=VALUE", ToolkitState names, arrays as "Name[i]"
  std::optional<std::string> units{};  // "english" or "metric"
  std::optional<int> material{}, grade{};
};

// The calculator's result text with "\n" line breaks. Throws CommandError for
// an unknown calculator or field and for a value its entry range refuses.
std::string RunToolkitCommand(const ToolkitRequest& request);

}  // namespace orvella::cli
