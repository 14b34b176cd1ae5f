// Shared pieces of the command-line companion: an operator that prints to
// stderr, the errors that end a subcommand with a one-line message, and the
// checks of argument values and input files every subcommand uses.
#pragma once

#include <CLI/CLI.hpp>
#include <climits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/Project.h"
#include "model/Services.h"

namespace orvella::cli {

// Thrown by a subcommand; main prints "orvella-cli: <message>" and exits 1.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A bad argument value found by a subcommand; main exits 2, as for every
// other usage error.
struct UsageError : CommandError {
  using CommandError::CommandError;
};

class PrintingOperator : public Operator {
 public:
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, MessageIcon icon) override;
};

// A project path without its ".orv" extension (letters in any case), made
// absolute. An empty argument or one that names a folder ("DIR/", ".orv")
// is a UsageError: it would make hidden files ".orv", ".pset" in the folder.
std::string ProjectPathFromArgument(const std::string& arg);

// An option check for a whole number from `low` to `high`, with a message
// that says which value was refused ("must be a whole number 1 or more,
// not \"0\""). It adds nothing to the help: the option's text gives the
// range.
CLI::Validator WholeNumber(long low, long high = LONG_MAX);

// Throws CommandError unless `path` (the value of `option`) is a file that
// exists and is not a folder.
void RequireInputFile(const std::string& path, const std::string& option);

// Throws UsageError when the output file `out` (the value of `option`) is
// one of the inputs (option, path): the same file, even through another
// name. Inputs that do not exist are skipped.
void RefuseOutputOverInput(const std::string& out, const std::string& option,
                           const std::vector<std::pair<std::string, std::string>>& inputs);

// Prints each of the project's load warnings on stderr as
// "orvella-cli: warning: " and its text.
void TellLoadWarnings(const Project& m);

// Throws UsageError when the output file `out` (the value of `option`) is
// one of the files of the project at `projectBase` (".orv", ".pset",
// ".dpref", ".balx"), whether it exists yet or not, or one of `inputs`.
void RefuseOutputOverProject(const std::string& out, const std::string& option,
                             const std::string& projectBase,
                             std::vector<std::pair<std::string, std::string>> inputs = {});

// Loads the project named by `arg` into m (ProjectPath set from it). Throws
// CommandError when its file is missing, empty, not a regular file or larger
// than any project, or when the load refuses it: nothing is then written.
// With `lockForSave`, the project's writers' lock is taken before the read
// and held for the command's save.
void LoadProjectArgument(Project& m, const std::string& arg, bool lockForSave = false);

// Throws CommandError ("cannot read F.orv: not a regular file") unless the
// project file at m.ProjectPath can be read: a pipe, a device or a file
// larger than any project is refused at once.
void RequireReadableProject(const Project& m);

// For a command that reads, patches and saves the project: takes its
// writers' lock as "orvella-cli" before the project is read, waiting a few
// seconds while another program holds it, then throws CommandError naming
// the holder ("the project F.orv is open in Orvella (process N)").
void LockProjectForSave(Project& m);

}  // namespace orvella::cli
