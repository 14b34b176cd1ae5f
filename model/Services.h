// The seams between the model and the outside world: operator messages and
// main-window hooks, files, and the clock. The desktop program implements the
// operator with message boxes and labels; the command-line companion and the
// tests record or print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Types.h"

namespace orvella {

enum class MessageIcon { None, Information, Exclamation, Critical, Question };

class Operator {
 public:
  virtual ~Operator() = default;
  // A modal message with an OK button and the title "Orvella".
  virtual void ShowMessage(const std::string& text, MessageIcon icon = MessageIcon::None) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& text, MessageIcon icon = MessageIcon::Question) = 0;
  virtual void SetStatus(const std::string& text) { (void)text; }
  virtual void SetCaption(const std::string& text) { (void)text; }
  // Lets the interface repaint during a long operation.
  virtual void Repaint() {}
  // Main-window hooks the model calls after it changed what they show.
  virtual void OperationNamesChanged() {}
  virtual void ShowRecentProjects() {}
  virtual void RefreshOperationDisplay() {}
  virtual void SetupDisplay() {}
};

// Records every message and answers questions with a preset reply.
class RecordingOperator : public Operator {
 public:
  void ShowMessage(const std::string& text, MessageIcon) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text, MessageIcon) override {
    questions.push_back(text);
    return answer;
  }
  void SetStatus(const std::string& text) override { status = text; }
  void SetCaption(const std::string& text) override { caption = text; }

  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::string status;
  std::string caption;
  bool answer = false;
};

// Files are read whole and replaced whole. A replacement writes the new
// content to a temporary file beside the target (its name cut to fit the
// file-name limit, then ".~" and six random letters or digits), syncs it,
// renames it over the target and syncs the folder: a crash leaves the old
// or the new file, never a mix. The saving process holds a lock on its
// temporary file until the rename, so a later load or save of the same file
// can tell a temporary left by a killed save (unlocked) from one being
// written now (locked) and removes only the former.
class FileStore {
 public:
  virtual ~FileStore() = default;
  virtual bool Exists(const std::string& path) const = 0;
  // The whole file, or nullopt with an errno-style code when it cannot be read.
  virtual std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path,
                                                           int* error = nullptr) const = 0;
  virtual bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Names of the entries of a folder (files only), or empty.
  virtual std::vector<std::string> List(const std::string& folder) const = 0;
  virtual bool CreateFolder(const std::string& folder) = 0;
  // Removes the temporary files that killed saves of `path` left behind.
  virtual void RemoveStaleTemporaries(const std::string& path) { (void)path; }
  // What stands at `path` when it is not a regular file ("a folder", "a
  // device" ...): a load must not take it for a missing file and create a
  // project over it. "" when there is nothing there or a regular file.
  virtual std::string NonFileKind(const std::string& path) const {
    (void)path;
    return {};
  }

  // The cause of the last failed write, removal or folder creation, as an
  // errno value; 0 when the store does not know it.
  int WriteError() const { return writeError_; }
  void SetWriteError(int error) { writeError_ = error; }

  // Writes bytes at offset into the file, keeping the rest of it; a write
  // beyond the end extends it with zeros. Atomic as WriteAll.
  bool WriteAt(const std::string& path, std::uint64_t offset,
               const std::vector<std::uint8_t>& bytes);
  // Reads size bytes at offset; bytes beyond the end read as zeros.
  std::optional<std::vector<std::uint8_t>> ReadAt(const std::string& path, std::uint64_t offset,
                                                  std::size_t size, int* error = nullptr) const;
  bool Copy(const std::string& from, const std::string& to);

 private:
  int writeError_ = 0;
};

// The operator's text for a file error: "No space left on device",
// "Permission denied", "File name too long" ...
std::string FileErrorText(int error);

class DiskFileStore : public FileStore {
 public:
  bool Exists(const std::string& path) const override;
  // Sized first and read in one piece.
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path,
                                                   int* error = nullptr) const override;
  // Refuses (EACCES) to replace a file the user may not write: for root, a
  // file without any write bit. The new file keeps the old one's mode and
  // owner; a symbolic link is followed and its target replaced.
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  bool Remove(const std::string& path) override;
  std::vector<std::string> List(const std::string& folder) const override;
  bool CreateFolder(const std::string& folder) override;
  void RemoveStaleTemporaries(const std::string& path) override;
  std::string NonFileKind(const std::string& path) const override;

  // What a temporary file's name for `fileName` starts with: the name, cut
  // at a character boundary so that the whole temporary name fits in 255
  // bytes, and ".~"; six random letters or digits follow.
  static std::string TemporaryPrefix(const std::string& fileName);

 protected:
  // Writes one chunk of the temporary file, setting errno when it fails;
  // tests override it to fail or die part-way through a save.
  virtual bool WriteChunk(int fd, const std::uint8_t* data, std::size_t size);

 private:
  bool Replace(const std::string& path, const std::vector<std::uint8_t>& bytes);
};

// Reads from the disk and discards every change: for commands that promise
// to leave the files as they are.
class ReadOnlyFileStore : public DiskFileStore {
 public:
  bool WriteAll(const std::string&, const std::vector<std::uint8_t>&) override { return true; }
  bool Remove(const std::string&) override { return true; }
  bool CreateFolder(const std::string&) override { return true; }
  void RemoveStaleTemporaries(const std::string&) override {}
};

struct LocalTime {
  Date date = 0;         // days since 30 December 1899, local time
  int milliseconds = 0;  // millisecond part of the current second
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

class SystemClock : public Clock {
 public:
  LocalTime Now() const override;
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime t) : time(t) {}
  LocalTime Now() const override { return time; }
  LocalTime time;
};

}  // namespace orvella
