// kvrdsp-ctl: loads the kvrdsp driver on a simulated machine described in
// JSON, starts its boards and runs a script of control calls, printing the
// result and output fields of each.
//
// Every failure is one line on standard error that starts with the tool's
// name; the exit status is 2 for a wrong command line and 1 for anything else.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "Script.h"

namespace {

constexpr const char* kTool = "kvrdsp-ctl";

int Fail(const std::string& why, int status = 1) {
  std::cout.flush();
  std::cerr << kTool << ": " << why << "\n";
  return status;
}

// Opens a file for reading, or says in *why what is wrong with it.
std::optional<std::ifstream> OpenFile(const std::string& path, const char* what, std::string* why) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    *why = std::string(what) + " '" + path + "' does not exist";
    return std::nullopt;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    *why = std::string(what) + " '" + path + "' is a folder";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = std::string(what) + " '" + path + "' cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Run kvrdsp control calls on a simulated machine.", kTool};
  std::string machinePath, scriptPath;
  bool noStart = false;
  app.add_option("machine", machinePath, "JSON description of the machine")->required();
  app.add_option("script", scriptPath, "script of control calls (default: standard input)");
  app.add_flag("--no-start", noStart, "load the driver but start no board");
  app.footer(
      "The driver is loaded and every board started (unless --no-start); then each\n"
      "script line is one command, answered by one line '<line> -> <results>'.\n"
      "Numbers are decimal or 0x hex; '#' starts a comment. Script commands:\n" +
      kvrdsp::ctl::ScriptHelp());
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return Fail(std::string(e.what()) + " (see " + kTool + " --help)", 2);
  }

  std::string why;
  auto machineFile = OpenFile(machinePath, "machine file", &why);
  if (!machineFile) return Fail(why);
  std::stringstream text;
  text << machineFile->rdbuf();
  if (machineFile->bad()) return Fail("machine file '" + machinePath + "' cannot be read");
  std::unique_ptr<kvrdsp::sim::Machine> machine;
  try {
    machine = kvrdsp::sim::Machine::FromJson(text.str());
  } catch (const std::exception& e) {
    return Fail(machinePath + ": " + e.what());
  }

  std::optional<std::ifstream> scriptFile;
  if (!scriptPath.empty()) {
    scriptFile = OpenFile(scriptPath, "script", &why);
    if (!scriptFile) return Fail(why);
  }

  if (!machine->Load()) return Fail("the driver failed to initialise");
  std::cout << "load -> result=ok\n";
  if (!noStart) {
    for (const auto& device : machine->devices)
      std::cout << "start " << device->name << " -> result=" << machine->Start(device->name)
                << "\n";
  }

  kvrdsp::ctl::ScriptRunner runner(*machine, std::cout);
  if (!runner.Run(scriptFile ? *scriptFile : std::cin, &why))
    return Fail((scriptPath.empty() ? std::string("standard input") : scriptPath) + ": " + why);
  return 0;
}
