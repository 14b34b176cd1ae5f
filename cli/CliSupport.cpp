/*
 * Supports the command-line subcommands: an operator that writes messages to stderr, argument and
 * path checks that throw UsageError or CommandError with a one-line message, and project loading.
 * LoadProjectArgument turns the argument into an absolute path, optionally takes the writers'
 * lock, checks that the file exists and is not empty, and only then loads the project and prints
 * its warnings. The output guards compare the output path against the inputs and against the
 * project's four companion files.
 */
#include "cli/CliSupport.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "model/ProjectFiles.h"

namespace orvella::cli {

namespace fs = std::filesystem;

void PrintingOperator::ShowMessage(const std::string& text, MessageIcon) {
  std::cerr << "Orvella: " << text << '\n';
}

// Every question is answered No without reading any input, so a command never stops at a prompt.
bool PrintingOperator::AskYesNo(const std::string& text, MessageIcon) {
  std::cerr << "Orvella: " << text << " [answered No]\n";
  return false;
}

std::string ProjectPathFromArgument(const std::string& arg) {
  if (arg.empty()) throw UsageError("PATH: the project path is empty");
  std::string path = arg;
  // The extension check ignores case: "Rotor.ORV" becomes "Rotor".
  if (path.size() >= 4) {
    std::string ext = path.substr(path.size() - 4);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".orv") path.resize(path.size() - 4);
  }
  // An argument of exactly ".orv" leaves path empty; it is resolved as "." only so the folder test
  // below can refuse it.
  const fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : fs::path(path));
  const fs::path normal = absolute.lexically_normal();
  const std::string name = normal.filename().string();
  // "DIR/" normalises to a path with an empty filename, so it is refused here like "." and "..".
  if (path.empty() || name.empty() || name == "." || name == "..")
    throw UsageError("PATH: \"" + arg + "\" names a folder, not a project");
  return normal.string();
}

CLI::Validator WholeNumber(long low, long high) {
  // A bound from INT_MAX up is no practical limit: it is named only to a
  // value beyond it.
  const std::string full = std::to_string(low) + " to " + std::to_string(high);
  // WholeNumber(0, INT_MAX) gives "0 or more"; the full "0 to 2147483647" is shown only for a
  // value beyond the bound.
  const std::string range = high >= INT_MAX ? std::to_string(low) + " or more" : full;
  return CLI::Validator(
      [low, high, range, full](std::string& text) -> std::string {
        long value = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        // A value is too large when every character parsed but the number either overflows long or
        // exceeds high.
        const bool tooLarge = ptr == end && (ec == std::errc::result_out_of_range ||
                                             (ec == std::errc() && value > high));
        // Text with anything after the digits, such as "5x", leaves ptr short of end and is
        // refused.
        if (ec != std::errc() || ptr != end || value < low || value > high)
          return "must be a whole number " + (tooLarge ? full : range) + ", not \"" + text + "\"";
        return {};
      },
      "");
}

void RequireInputFile(const std::string& path, const std::string& option) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec) throw CommandError("cannot read " + option + " " + path + ": " + ec.message());
  if (fs::is_directory(status))
    throw CommandError(option + ": " + path + " is a folder, not a file");
}

void RequireReadableProject(const Project& m) {
  const std::string file = ProjectFileName(m);
  int error = 0;
  // The read is capped at MaxProjectFileSize, so a pipe or an oversized file fails here with its
  // error text.
  if (!m.files().ReadAll(file, &error, MaxProjectFileSize()))
    throw CommandError("cannot read " + file + ": " + FileErrorText(error));
}

void LockProjectForSave(Project& m) {
  // The writer name is set before locking, so the lock records this program as its holder.
  m.WriterName = "orvella-cli";
  SleepingLockWait wait(5000);
  const std::string refusal = LockProject(m, wait);
  if (!refusal.empty()) throw CommandError(refusal);
}

void RefuseOutputOverInput(const std::string& out, const std::string& option,
                           const std::vector<std::pair<std::string, std::string>>& inputs) {
  for (const auto& [inputOption, input] : inputs) {
    std::error_code ec;
    // A path that does not exist makes equivalent set ec, so that input is skipped.
    if (fs::equivalent(out, input, ec) && !ec)
      throw UsageError(option + ": " + out + " is " + inputOption + " " + input +
                       "; refusing to overwrite an input");
  }
}

void TellLoadWarnings(const Project& m) {
  for (const std::string& warning : m.LoadWarnings)
    std::cerr << "orvella-cli: warning: " << warning << '\n';
}

void RefuseOutputOverProject(const std::string& out, const std::string& option,
                             const std::string& projectBase,
                             std::vector<std::pair<std::string, std::string>> inputs) {
  const std::vector<std::pair<std::string, std::string>> own = {
      {"the project", projectBase + ".orv"},
      {"the project's window layout", projectBase + ".pset"},
      {"the project's display preferences", projectBase + ".dpref"},
      {"the project's balancing options", projectBase + ".balx"}};
  // By name first: a companion file that does not exist yet would be read
  // as the project's own the next time it is opened.
  const fs::path target = fs::absolute(out).lexically_normal();
  // Names are compared first because equivalent cannot match a companion file that does not exist
  // yet.
  for (const auto& [what, file] : own) {
    if (target == fs::absolute(file).lexically_normal())
      throw UsageError(option + ": " + out + " is " + what + " " + file +
                       "; refusing to overwrite it");
  }
  // The companion files are also checked by identity, which catches an existing one reached
  // through another name.
  inputs.insert(inputs.end(), own.begin(), own.end());
  RefuseOutputOverInput(out, option, inputs);
}

void LoadProjectArgument(Project& m, const std::string& arg, bool lockForSave) {
  m.ProjectPath = ProjectPathFromArgument(arg);
  // The lock is taken before the read, so the saved project starts from what was read under the
  // lock.
  if (lockForSave) LockProjectForSave(m);
  const std::string file = ProjectFileName(m);
  auto& files = m.files();
  // The command stops here only when the path is neither a file nor any other kind of entry.
  if (!files.Exists(file) && files.NonFileKind(file).empty())
    throw CommandError("cannot read " + file + ": " + std::strerror(ENOENT));
  // An empty file would be loaded as a new project: there is nothing in it
  // to report on, export or add a run to.
  std::error_code ec;
  if (files.Exists(file) && fs::file_size(file, ec) == 0 && !ec)
    throw CommandError("cannot open " + file + ": it is empty, not a project");
  std::string refusal;
  if (!LoadProject(m, &refusal) && !refusal.empty()) throw CommandError(refusal);
  TellLoadWarnings(m);
}

}  // namespace orvella::cli
