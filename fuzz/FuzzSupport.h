// Helpers shared by the fuzz targets: files kept in memory, an operator
// that answers nothing, a model over both, and a readable in-memory file
// for readers that only take a path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ProjectModel.h"
#include "Services.h"

namespace orvella::fuzz {

// Files in memory, so the fuzzer never touches the disk.
class MemoryStore : public FileStore {
 public:
  bool Exists(const std::string& path) const override { return files.count(path) > 0; }
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path,
                                                   int* error) const override {
    auto it = files.find(path);
    if (it == files.end()) {
      if (error != nullptr) *error = 2;
      return std::nullopt;
    }
    return it->second;
  }
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    files[path] = bytes;
    return true;
  }
  bool Remove(const std::string& path) override { return files.erase(path) > 0; }
  std::vector<std::string> List(const std::string& folder) const override {
    std::vector<std::string> names;
    for (const auto& [path, _] : files)
      if (path.rfind(folder + "/", 0) == 0) names.push_back(path.substr(folder.size() + 1));
    return names;
  }
  bool CreateFolder(const std::string&) override { return true; }
  std::map<std::string, std::vector<std::uint8_t>> files;
};

class SilentOperator : public Operator {
 public:
  void ShowMessage(const std::string&, MessageIcon) override {}
  bool AskYesNo(const std::string&, MessageIcon) override { return false; }
};

// A model whose program folder is /data and whose project is /data/p.
struct FuzzModel {
  MemoryStore store;
  SilentOperator ui;
  FixedClock clock{LocalTime{40000.5, 0}};
  Model m{ui, store, clock, "/data"};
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
