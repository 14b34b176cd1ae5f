#pragma once

#include <CLI/CLI.hpp>

namespace orvella::cli {

// `runup PATH --device NAME [--fast] [--from RPM] [--to RPM] [--name SWEEP] --csv FILE`,
// `runup PATH --list`, `runup PATH --export SWEEP --csv FILE`,
// `runup PATH --delete SWEEP`.
void RegisterRunupCommands(CLI::App& app);

}  // namespace orvella::cli
