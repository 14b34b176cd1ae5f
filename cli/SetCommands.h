#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace orvella::cli {

// `set PATH NAME=VALUE ...`.
void RegisterSetCommands(CLI::App& app);

// Sets fields of a stored project's set-up and trial weights, each NAME as
// `dump` prints it with a 1-based channel or plane number in brackets where
// the field has one ("EUPerVolt[2]=100", "TrialWeight[1]=10@0,5@90").
// Every value goes through the rules of the window that edits it (the
// configuration dialog, the trial weights window); the assignments land
// together in one save or not at all. A refused value is a UsageError that
// names the field and its value; a project that cannot be read or saved is
// a CommandError.
void SetProjectFields(const std::string& path, const std::vector<std::string>& assignments);

}  // namespace orvella::cli
