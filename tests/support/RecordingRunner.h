// A command runner that records the command lines it is given and starts
// nothing: every command "exits" with `result` after `onRun` (if set) has
// played what the program would have done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "acquisition/core/RunAndWait.h"

namespace orvella::test {

class RecordingRunner : public CommandRunner {
 public:
  long RunAndWait(const std::vector<std::string>& command) override {
    commands.push_back(command);
    if (onRun) onRun();
    return result;
  }
  long result = 0;  // -1: the program could not be run
  std::vector<std::vector<std::string>> commands;
  std::function<void()> onRun;
};

}  // namespace orvella::test
