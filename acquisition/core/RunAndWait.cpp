/*
 * Starts an outside program from its argument list with posix_spawnp, waits for it and turns the
 * wait status into an exit code. It also finds the configuration utility beside the running
 * executable.
 */
#include "acquisition/core/RunAndWait.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace orvella {

long SpawnRunner::RunAndWait(const std::vector<std::string>& command) {
  if (command.empty()) return -1;
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  // posix_spawnp takes char* const arrays; the strings stay alive and unchanged for the whole
  // call.
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A wait interrupted by a signal is retried; any other error gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long RunAndWait(const std::vector<std::string>& command) {
  SpawnRunner runner;
  return runner.RunAndWait(command);
}

std::vector<std::string> ConfigurationUtilityCommand() {
  char path[PATH_MAX];
  // readlink does not end the text with a zero, so only its n bytes are used.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    std::string exe(path, static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    if (slash != std::string::npos) {
      const std::string beside = exe.substr(0, slash) + "/acqlink-config";
      if (access(beside.c_str(), X_OK) == 0) return {beside};
    }
  }
  return {"acqlink-config"};
}

}  // namespace orvella
