// The control-call script of kvrdsp-ctl: one call per line, each answered by
// one line of output (see README.md in this folder for the commands).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "sim/Machine.h"

namespace kvrdsp::ctl {

// Largest transfer a script line may ask for, in bytes.
inline constexpr uint32_t kMaxTransfer = 1u << 20;

// One line per script command: its arguments and what it does.
std::string ScriptHelp();

class ScriptRunner {
 public:
  // Transfers may move up to maxTransfer bytes.
  ScriptRunner(sim::Machine& machine, std::ostream& out, uint32_t maxTransfer = kMaxTransfer)
      : m_(machine), out_(out), maxTransfer_(maxTransfer) {}
  // Runs every line; stops at the first malformed one with *error set to
  // "line N: why".
  bool Run(std::istream& in, std::string* error);
  // One line; throws std::invalid_argument when it is malformed.
  void Line(const std::string& line);

 private:
  void PrintCompletions();

  sim::Machine& m_;
  std::ostream& out_;
  uint32_t maxTransfer_;
  uint32_t process_ = 1;
  uint32_t nextHandle_ = 0x1001;
  size_t completionsSeen_ = 0;
};

}  // namespace kvrdsp::ctl
