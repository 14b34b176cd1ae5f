// Runs a fuzz target's entry point once over each file named on the command
// line and each regular file inside each folder named there (in name order),
// so saved inputs replay as ordinary tests in builds without libFuzzer.
//
// The run fails (non-zero exit) when a path is missing or unreadable, when
// no input was found at all, or when an input crashes the target: an abort,
// a failed assertion, a fault or an uncaught exception. On a crash the input
// being run is named on stderr before the process dies with the signal.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The input being run, for the crash handler; only read from there.
char gCurrent[4096];

void WriteStderr(const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Names the input, then lets the signal end the process as it would have.
extern "C" void OnCrash(int signal) {
  WriteStderr("crashed on input: ");
  WriteStderr(gCurrent);
  WriteStderr("\n");
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The files a path stands for: itself, or a folder's regular files in name
// order. Empty with a message on stderr when the path cannot be listed.
bool Collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& files) {
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    files.push_back(path);
    return true;
  }
  if (!std::filesystem::is_directory(path, error)) {
    std::fprintf(stderr, "%s: no such file or folder\n", path.c_str());
    return false;
  }
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) found.push_back(it->path());
  }
  if (error) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = true;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) ok = Collect(argv[i], files) && ok;

  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, OnCrash);

  int inputs = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read\n", file.c_str());
      ok = false;
      continue;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::snprintf(gCurrent, sizeof gCurrent, "%s", file.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++inputs;
  }

  std::printf("%d inputs\n", inputs);
  if (inputs == 0) {
    std::fprintf(stderr, "no inputs found\n");
    return 1;
  }
  return ok ? 0 : 1;
}
