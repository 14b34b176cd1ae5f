// Starting an outside program and waiting for it to end. The program is an
// argument list (never a shell text); tests inject a runner that records
// what would have been started.
#pragma once

#include <string>
#include <vector>

namespace orvella {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Starts the command, waits for it to end without a time-out and returns
  // its exit code; -1 when it could not be started or did not exit.
  virtual long RunAndWait(const std::vector<std::string>& command) = 0;
};

// posix_spawnp with the caller's environment and standard handles.
class SpawnRunner : public CommandRunner {
 public:
  long RunAndWait(const std::vector<std::string>& command) override;
};

long RunAndWait(const std::vector<std::string>& command);

// The acquisition library's configuration utility: acqlink-config beside
// the running program when it is there, else found on the search path.
std::vector<std::string> ConfigurationUtilityCommand();

}  // namespace orvella
