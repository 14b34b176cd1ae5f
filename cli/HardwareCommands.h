#pragma once

#include <CLI/CLI.hpp>

namespace orvella::cli {

// `acquire PATH [--machine MACHINE.json] [--blocks K] [--device NAME] [--fast]`.
void RegisterHardwareCommands(CLI::App& app);

}  // namespace orvella::cli
