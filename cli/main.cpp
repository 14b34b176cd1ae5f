// orvella-cli: the command-line companion of the desktop program, on the same
// core. Every subcommand exits 0 on success and otherwise prints one line to
// stderr and exits 1, or 2 for a usage error (a bad argument).
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/AcquisitionCommands.h"
#include "cli/BalanceCommands.h"
#include "cli/CliSupport.h"
#include "cli/HardwareCommands.h"
#include "cli/ProjectCommands.h"
#include "cli/RunupCommands.h"
#include "cli/SetCommands.h"
#include "cli/ToolkitCommands.h"
#include "model/Version.h"

int main(int argc, char** argv) {
  CLI::App app{"Orvella command-line companion"};
  app.set_version_flag("--version", std::to_string(orvella::kVersionMajor) + "." +
                                        std::to_string(orvella::kVersionMinor) + "." +
                                        std::to_string(orvella::kVersionRevision));
  app.require_subcommand(1);
  orvella::cli::RegisterProjectCommands(app);
  orvella::cli::RegisterSetCommands(app);
  orvella::cli::RegisterAcquisitionCommands(app);
  orvella::cli::RegisterBalanceCommands(app);
  orvella::cli::RegisterToolkitCommands(app);
  orvella::cli::RegisterHardwareCommands(app);
  orvella::cli::RegisterRunupCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "orvella-cli: " << e.what() << '\n';
    return 2;
  } catch (const orvella::cli::UsageError& e) {
    std::cerr << "orvella-cli: " << e.what() << '\n';
    return 2;
  } catch (const orvella::cli::CommandError& e) {
    std::cerr << "orvella-cli: " << e.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "orvella-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
