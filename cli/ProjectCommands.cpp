#include "cli/ProjectCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/CliSupport.h"
#include "model/ModelJson.h"
#include "model/ProjectFiles.h"

namespace orvella::cli {

namespace {

void NewProject(const std::string& arg) {
  RecordingOperator ui;  // a failure ends the command with its message
  DiskFileStore files;
  SystemClock clock;
  Project m(ui, files, clock, DefaultProgramFolder());
  m.ProjectPath = ProjectPathFromArgument(arg);
  const std::string file = ProjectFileName(m);
  if (files.Exists(file)) throw CommandError(file + " already exists");
  const auto folder = std::filesystem::path(file).parent_path();
  if (!std::filesystem::is_directory(folder)) throw CommandError("no folder " + folder.string());
  // Created exactly as opening a project that does not exist creates it.
  if (!LoadProject(m))
    throw CommandError(ui.messages.empty() ? "cannot create " + file : ui.messages.back());
  if (!SaveWindowLayout(m)) throw CommandError(WindowLayoutFailureText(m));
  std::cout << file << '\n';
}

void DumpProject(const std::string& arg) {
  PrintingOperator ui;
  ReadOnlyFileStore files;  // loading repairs in memory; nothing is written
  SystemClock clock;
  Project m(ui, files, clock, DefaultProgramFolder());
  m.ProjectPath = ProjectPathFromArgument(arg);
  // A pipe, a device or an oversized file is refused before the load.
  RequireReadableProject(m);
  LoadProject(m);
  // Paths are bytes: one that is not UTF-8 is shown with replacement
  // characters rather than failing the dump.
  std::cout << ProjectToJson(m).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
}

}  // namespace

void RegisterProjectCommands(CLI::App& app) {
  auto* create = app.add_subcommand("new", "Create a project (PATH with or without .orv)");
  auto path = std::make_shared<std::string>();
  create->add_option("PATH", *path, "project path")->required();
  create->callback([path] { NewProject(*path); });

  auto* dump = app.add_subcommand("dump", "Print a project as JSON; changes no file");
  auto dumpPath = std::make_shared<std::string>();
  dump->add_option("PATH", *dumpPath, "project path")->required();
  dump->callback([dumpPath] { DumpProject(*dumpPath); });
}

}  // namespace orvella::cli
