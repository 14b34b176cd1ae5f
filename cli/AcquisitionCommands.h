#pragma once

#include <CLI/CLI.hpp>

namespace orvella::cli {

// `simulate MACHINE.json --project PATH --blocks K --out FILE` and
// `process PATH --raw FILE [--step N] [--save]`.
void RegisterAcquisitionCommands(CLI::App& app);

}  // namespace orvella::cli
