#pragma once

#include <CLI/CLI.hpp>

namespace orvella::cli {

// `new PATH` and `dump PATH`.
void RegisterProjectCommands(CLI::App& app);

}  // namespace orvella::cli
