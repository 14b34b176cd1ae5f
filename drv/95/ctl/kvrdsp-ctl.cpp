// kvrdsp-ctl: loads the kvrdsp driver on a simulated machine described in
// JSON, starts its boards and runs a script of control calls, printing the
// result and output fields of each.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Script.h"

int main(int argc, char** argv) {
  CLI::App app{"Run kvrdsp control calls on a simulated machine"};
  std::string machinePath, scriptPath;
  bool noStart = false;
  app.add_option("machine", machinePath, "JSON description of the machine")->required();
  app.add_option("script", scriptPath, "script of control calls (default: standard input)");
  app.add_flag("--no-start", noStart, "load the driver but start no board");
  CLI11_PARSE(app, argc, argv);

  std::ifstream machineFile(machinePath);
  if (!machineFile) {
    std::cerr << "kvrdsp-ctl: cannot read " << machinePath << "\n";
    return 2;
  }
  std::stringstream text;
  text << machineFile.rdbuf();
  std::unique_ptr<kvrdsp::sim::Machine> machine;
  try {
    machine = kvrdsp::sim::Machine::FromJson(text.str());
  } catch (const std::exception& e) {
    std::cerr << "kvrdsp-ctl: " << machinePath << ": " << e.what() << "\n";
    return 2;
  }

  if (!machine->Load()) {
    std::cerr << "kvrdsp-ctl: the driver failed to initialise\n";
    return 1;
  }
  std::cout << "load -> result=ok\n";
  if (!noStart) {
    for (const auto& device : machine->devices)
      std::cout << "start " << device->name << " -> result=" << machine->Start(device->name)
                << "\n";
  }

  kvrdsp::ctl::ScriptRunner runner(*machine, std::cout);
  std::string error;
  bool ok;
  if (scriptPath.empty()) {
    ok = runner.Run(std::cin, &error);
  } else {
    std::ifstream script(scriptPath);
    if (!script) {
      std::cerr << "kvrdsp-ctl: cannot read " << scriptPath << "\n";
      return 2;
    }
    ok = runner.Run(script, &error);
  }
  std::cout.flush();
  if (!ok) {
    std::cerr << "kvrdsp-ctl: " << scriptPath << " " << error << "\n";
    return 1;
  }
  return 0;
}
