// The seams between the model and the outside world: operator messages and
// main-window hooks, files, and the clock. The desktop program implements the
// operator with message boxes and labels; the command-line companion and the
// tests record or print.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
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

// Causes of a failed read, write or lock beyond the errno values.
constexpr int kErrNotRegularFile = 0x10001;   // a device, pipe, socket or folder
constexpr int kErrTooLarge = 0x10002;         // larger than any valid file of its kind
constexpr int kErrLinkToOtherKind = 0x10003;  // a symbolic link to another kind of file
constexpr int kErrChangedOnDisk = 0x10004;    // another program saved it since we read it
constexpr int kErrLocked = 0x10005;           // another program holds its writers' lock

// The largest file a read accepts when the reader names no limit of its
// own: more than any file the program writes.
constexpr std::uint64_t kDefaultReadLimit = std::uint64_t{64} << 20;
// The largest settings file (records, options, coefficients, devices)
// any reader accepts: far more than any valid one.
constexpr std::uint64_t kSettingsFileLimit = std::uint64_t{1} << 20;

// What identifies one version of a file on disk: a replacement gives a new
// inode, an in-place write a new size or modification time.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Who holds a writers' lock: the program's name and its process id (0 when
// the lock file does not say).
struct LockHolder {
  std::string program;
  long pid = 0;
};

// A held writers' lock; released when destroyed.
class WriterLock {
 public:
  virtual ~WriterLock() = default;
};

// Files are read whole and replaced whole. A read takes regular files only
// (never a device, pipe or socket, which could block or never end) and at
// most a limit of bytes. A replacement writes the new content to a
// temporary file beside the target (its name cut to fit the file-name
// limit, then ".~" and six random letters or digits, created afresh, so an
// existing name is never followed), syncs it, renames it over the target
// and syncs the folder: a crash leaves the old or the new file, never a mix.
// The saving process holds a lock on its temporary file until the rename,
// so a later load or save of the same file can tell a temporary left by a
// killed save (unlocked) from one being written now (locked) and removes
// only the former.
//
// Writers of a file that is read, patched and replaced (a project, the
// configured devices) take its writers' lock first, so that one writer at
// a time works on it; the lock names its holder.
class FileStore {
 public:
  virtual ~FileStore() = default;
  virtual bool Exists(const std::string& path) const = 0;
  // The whole file, or nullopt with an error code (errno or kErr...) when
  // it cannot be read, is not a regular file or holds more than `limit`
  // bytes (kErrTooLarge).
  virtual std::optional<std::vector<std::uint8_t>> ReadAll(
      const std::string& path, int* error = nullptr,
      std::uint64_t limit = kDefaultReadLimit) const = 0;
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
  // The file's stamp; nullopt when it does not exist or the store keeps none.
  virtual std::optional<FileStamp> Stamp(const std::string& path) const {
    (void)path;
    return std::nullopt;
  }
  // Takes the writers' lock `lockPath` for `program` without waiting. A held
  // lock, or nullptr with `error` set: kErrLocked with `holder` naming who
  // holds it, or why the lock file cannot be used. This store keeps its
  // locks in memory, among its own users.
  virtual std::unique_ptr<WriterLock> TryLock(const std::string& lockPath,
                                              const std::string& program, LockHolder* holder,
                                              int* error);

  // The cause of the last failed write, removal or folder creation, as an
  // errno value or kErr...; 0 when the store does not know it.
  int WriteError() const { return writeError_; }
  void SetWriteError(int error) { writeError_ = error; }
  // Who held the lock when the last write failed with kErrLocked.
  const LockHolder& BlockingHolder() const { return blockingHolder_; }
  void SetBlockingHolder(LockHolder holder) { blockingHolder_ = std::move(holder); }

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
  LockHolder blockingHolder_;
  std::shared_ptr<std::map<std::string, LockHolder>> memoryLocks_ =
      std::make_shared<std::map<std::string, LockHolder>>();
};

// Paces the tries of a writer waiting for a lock: Pause() waits a moment
// and returns false once the writer has waited long enough.
class LockWait {
 public:
  virtual ~LockWait() = default;
  virtual bool Pause() = 0;
};

// Waits in steps of `stepMs` milliseconds, `totalMs` in all.
class SleepingLockWait : public LockWait {
 public:
  explicit SleepingLockWait(int totalMs = 5000, int stepMs = 20) : left_(totalMs), step_(stepMs) {}
  bool Pause() override;

 private:
  int left_, step_;
};

// Does not wait: one try.
class NoLockWait : public LockWait {
 public:
  bool Pause() override { return false; }
};

// TryLock, trying again after each pause while another program holds it.
std::unique_ptr<WriterLock> TakeLock(FileStore& files, const std::string& lockPath,
                                     const std::string& program, LockWait& wait, LockHolder* holder,
                                     int* error);

// "Orvella (process 1234)", or "another program" when the holder is unknown.
std::string LockHolderText(const LockHolder& holder);

// The operator's text for a file error: "No space left on device",
// "Permission denied", "File name too long", "not a regular file" ...
std::string FileErrorText(int error);
// The store's last write error as text; a lock refusal names the holder.
std::string WriteErrorText(const FileStore& files);

class DiskFileStore : public FileStore {
 public:
  bool Exists(const std::string& path) const override;
  // Sized first and read in one piece; a path that is not a regular file is
  // refused before it is opened, and opened without blocking.
  std::optional<std::vector<std::uint8_t>> ReadAll(
      const std::string& path, int* error = nullptr,
      std::uint64_t limit = kDefaultReadLimit) const override;
  // Refuses (EACCES) to replace a file the user may not write: for root, a
  // file without any write bit. The new file keeps the old one's mode and
  // owner. A symbolic link is followed and its target replaced only when
  // the target is a regular file (or missing) of the same kind: a name
  // ending in the same extension; otherwise kErrLinkToOtherKind.
  bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  bool Remove(const std::string& path) override;
  std::vector<std::string> List(const std::string& folder) const override;
  bool CreateFolder(const std::string& folder) override;
  void RemoveStaleTemporaries(const std::string& path) override;
  std::string NonFileKind(const std::string& path) const override;
  std::optional<FileStamp> Stamp(const std::string& path) const override;
  // An advisory lock (flock) on the lock file, which holds the holder's
  // program name and process id while it is held and is removed when the
  // lock is released. The lock file is never a link nor another name of
  // another file.
  std::unique_ptr<WriterLock> TryLock(const std::string& lockPath, const std::string& program,
                                      LockHolder* holder, int* error) override;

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
  // Nothing is written, so nothing needs the writers' lock.
  std::unique_ptr<WriterLock> TryLock(const std::string&, const std::string&, LockHolder*,
                                      int*) override {
    return std::make_unique<WriterLock>();
  }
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
