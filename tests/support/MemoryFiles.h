// Files kept in memory, for tests and fuzz targets that must not touch the
// disk. A write can be made to fail as a full disk does.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/Services.h"

namespace orvella::test {

class MemoryFiles : public FileStore {
 public:
  bool Exists(const std::string& path) const override { return files.count(path) != 0; }
  std::optional<std::vector<std::uint8_t>> ReadAll(
      const std::string& path, int* error = nullptr,
      std::uint64_t limit = kDefaultReadLimit) const override {
    const auto it = files.find(path);
    if (it == files.end() || it->second.size() > limit) {
      if (error != nullptr) *error = it == files.end() ? ENOENT : kErrTooLarge;
      return std::nullopt;
    }
    return it->second;
  }
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override {
    if (failWrites) {
      SetWriteError(failError);
      return false;
    }
    files[path] = bytes;
    ++generations[path];
    return true;
  }
  // The size and how many times the file was written.
  std::optional<FileStamp> Stamp(const std::string& path) const override {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    const auto generation = generations.find(path);
    return FileStamp{0, 0, it->second.size(),
                     generation == generations.end() ? 0 : generation->second};
  }
  bool Remove(const std::string& path) override { return files.erase(path) != 0; }
  // The files directly in the folder.
  std::vector<std::string> List(const std::string& folder) const override {
    std::vector<std::string> names;
    const std::string prefix = folder + "/";
    for (const auto& [path, bytes] : files)
      if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
        names.push_back(path.substr(prefix.size()));
    return names;
  }
  bool CreateFolder(const std::string&) override { return true; }

  std::string Text(const std::string& path) const {
    const auto& bytes = files.at(path);
    return {bytes.begin(), bytes.end()};
  }

  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, std::int64_t> generations;
  bool failWrites = false;
  int failError = ENOSPC;  // the disk is full
};

// Shows nothing and answers No.
class SilentOperator : public Operator {
 public:
  void ShowMessage(const std::string&, MessageIcon) override {}
  bool AskYesNo(const std::string&, MessageIcon) override { return false; }
};

}  // namespace orvella::test
