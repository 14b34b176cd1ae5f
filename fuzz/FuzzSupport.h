// Helpers shared by the fuzz targets: a model over the tests' in-memory
// files and silent operator, and a readable in-memory file
// for readers that only take a path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/Project.h"
#include "model/Services.h"
#include "tests/support/MemoryFiles.h"

namespace orvella::fuzz {

// Files in memory, so the fuzzer never touches the disk.
using test::MemoryFiles;
using test::SilentOperator;

// A model whose program folder is /data and whose project is /data/p.
struct FuzzModel {
  MemoryFiles store;
  SilentOperator ui;
  FixedClock clock{LocalTime{40000.5, 0}};
  Project m{ui, store, clock, "/data"};
  FuzzModel() { m.ProjectPath = "/data/p"; }
};

// The bytes as an anonymous in-memory file, named by its /proc path.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("fuzz", 0)) {
    for (std::size_t done = 0; fd_ >= 0 && done < size;) {
      const ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

}  // namespace orvella::fuzz
