#include "model/Services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

#include "model/Units.h"

namespace orvella {

bool FileStore::WriteAt(const std::string& path, std::uint64_t offset,
                        const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> content;
  if (Exists(path)) {
    int error = 0;
    auto old = ReadAll(path, &error);
    if (!old) {
      SetWriteError(error);
      return false;
    }
    content = std::move(*old);
  }
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
  return WriteAll(path, content);
}

std::optional<std::vector<std::uint8_t>> FileStore::ReadAt(const std::string& path,
                                                           std::uint64_t offset, std::size_t size,
                                                           int* error) const {
  auto all = ReadAll(path, error);
  if (!all) return std::nullopt;
  std::vector<std::uint8_t> out(size, 0);
  if (offset < all->size()) {
    const std::size_t n = std::min<std::uint64_t>(size, all->size() - offset);
    std::copy_n(all->begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  }
  return out;
}

namespace {

// A lock among the users of one in-memory store.
class MemoryLock : public WriterLock {
 public:
  MemoryLock(std::weak_ptr<std::map<std::string, LockHolder>> table, std::string path)
      : table_(std::move(table)), path_(std::move(path)) {}
  ~MemoryLock() override {
    if (auto table = table_.lock()) table->erase(path_);
  }

 private:
  std::weak_ptr<std::map<std::string, LockHolder>> table_;
  std::string path_;
};

}  // namespace

std::unique_ptr<WriterLock> FileStore::TryLock(const std::string& lockPath,
                                               const std::string& program, LockHolder* holder,
                                               int* error) {
  const auto held = memoryLocks_->find(lockPath);
  if (held != memoryLocks_->end()) {
    if (holder != nullptr) *holder = held->second;
    if (error != nullptr) *error = kErrLocked;
    return nullptr;
  }
  (*memoryLocks_)[lockPath] = {program, static_cast<long>(::getpid())};
  return std::make_unique<MemoryLock>(memoryLocks_, lockPath);
}

bool SleepingLockWait::Pause() {
  if (left_ <= 0) return false;
  const int step = std::min(left_, step_);
  left_ -= step;
  std::this_thread::sleep_for(std::chrono::milliseconds(step));
  return true;
}

std::unique_ptr<WriterLock> TakeLock(FileStore& files, const std::string& lockPath,
                                     const std::string& program, LockWait& wait, LockHolder* holder,
                                     int* error) {
  for (;;) {
    int failure = 0;
    if (auto lock = files.TryLock(lockPath, program, holder, &failure)) return lock;
    if (error != nullptr) *error = failure;
    if (failure != kErrLocked || !wait.Pause()) return nullptr;
  }
}

std::string LockHolderText(const LockHolder& holder) {
  if (holder.program.empty()) return "another program";
  return holder.program +
         (holder.pid > 0 ? " (process " + std::to_string(holder.pid) + ")" : std::string());
}

bool FileStore::Copy(const std::string& from, const std::string& to) {
  int error = 0;
  auto bytes = ReadAll(from, &error);
  if (!bytes) {
    SetWriteError(error);  // the cause of a failed copy, whichever side failed
    return false;
  }
  return WriteAll(to, *bytes);
}

namespace {

// NAME_MAX of the file systems we run on.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kRandomChars = 6;
constexpr char kTempMark[] = ".~";
// Temporary files of an earlier version: NAME + ".~saving-" + six characters.
constexpr char kEarlierTempMark[] = ".~saving-";
// An earlier version's save never took this long; its temporary files were
// not locked, so their age tells that they are stale.
constexpr std::time_t kEarlierTempSeconds = 60;

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsRandomTail(const std::string& name, std::size_t from) {
  return name.size() == from + kRandomChars &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Six random letters or digits; reseeded in a forked child so that parent
// and child do not draw the same names.
std::string RandomChars() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine;
  thread_local pid_t seededFor = 0;
  if (seededFor != ::getpid()) {
    seededFor = ::getpid();
    std::random_device rd;
    engine.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
                static_cast<std::uint64_t>(seededFor));
  }
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  std::string out(kRandomChars, ' ');
  for (char& c : out) c = kAlphabet[pick(engine)];
  return out;
}

// Whether the user may replace an existing file. Root passes every
// permission check, so for root a file with no write bit at all counts as
// read-only: rename-over would defeat it otherwise.
int WriteDenied(const struct stat& st, const std::string& path) {
  if (::geteuid() == 0) return (st.st_mode & 0222) != 0 ? 0 : EACCES;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  return errno != 0 ? errno : EACCES;
}

// The extension of a file name in lower case ("" when it has none): what
// kind of file a link may point at to be written through.
std::string Extension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Where a chain of symbolic links ends, the last name possibly missing;
// "" when it cannot be followed (a loop, a missing folder).
std::string ResolvedLink(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return {};
      // A dangling link: its folder must exist; the file is created there.
      const auto [folder, name] = SplitPath(current);
      char* real = ::realpath(folder.c_str(), nullptr);
      if (real == nullptr) return {};
      const std::string out = JoinPath(real, name);
      std::free(real);
      return out;
    }
    if (!S_ISLNK(st.st_mode)) {
      char* real = ::realpath(current.c_str(), nullptr);
      if (real == nullptr) return {};
      const std::string out = real;
      std::free(real);
      return out;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return {};
    link.resize(static_cast<std::size_t>(n));
    current = link.starts_with('/') ? link : JoinPath(SplitPath(current).first, link);
  }
  return {};
}

}  // namespace

std::string FileErrorText(int error) {
  switch (error) {
    case kErrNotRegularFile:
      return "not a regular file";
    case kErrTooLarge:
      return "larger than any valid file of its kind";
    case kErrLinkToOtherKind:
      return "a symbolic link to another kind of file";
    case kErrChangedOnDisk:
      return "another program changed the file since it was read";
    case kErrLocked:
      return "another program is writing it";
    default:
      return std::strerror(error);
  }
}

std::string WriteErrorText(const FileStore& files) {
  if (files.WriteError() == kErrLocked)
    return "it is in use by " + LockHolderText(files.BlockingHolder());
  return FileErrorText(files.WriteError());
}

std::string DiskFileStore::TemporaryPrefix(const std::string& fileName) {
  const std::size_t room = kNameMax - kRandomChars - (sizeof kTempMark - 1);
  std::size_t cut = std::min(fileName.size(), room);
  // Never split a UTF-8 character.
  while (cut > 0 && cut < fileName.size() &&
         (static_cast<unsigned char>(fileName[cut]) & 0xC0) == 0x80)
    --cut;
  return fileName.substr(0, cut) + kTempMark;
}

bool DiskFileStore::Exists(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DiskFileStore::NonFileKind(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A link whose target is missing.
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 ? "a link to a missing file" : "";
  }
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "something other than a file";
}

std::optional<std::vector<std::uint8_t>> DiskFileStore::ReadAll(const std::string& path, int* error,
                                                                std::uint64_t limit) const {
  const auto fail = [error](int code) -> std::optional<std::vector<std::uint8_t>> {
    if (error != nullptr) *error = code;
    return std::nullopt;
  };
  // A device, pipe or socket is refused before it is opened: opening a
  // pipe without a writer would block, and a device may never end.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(kErrNotRegularFile);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // The name may have been replaced between the check and the open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(kErrNotRegularFile);
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit) {
    ::close(fd);
    return fail(kErrTooLarge);
  }
  // One byte more than the size, so a file that grew meanwhile is noticed
  // and read to its end, up to the limit.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (got > limit) {
        ::close(fd);
        return fail(kErrTooLarge);
      }
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, out.size() * 2)));
    }
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(code);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > limit) return fail(kErrTooLarge);
  out.resize(got);
  return out;
}

bool DiskFileStore::WriteChunk(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool DiskFileStore::WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  SetWriteError(0);
  if (Replace(path, bytes)) return true;
  if (WriteError() == 0) SetWriteError(EIO);
  return false;
}

bool DiskFileStore::Replace(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const auto fail = [this](int error) {
    SetWriteError(error);
    return false;
  };
  // A symbolic link stays a link: the file it points at is replaced, when
  // it is a file of the kind we write there. A link to anything else (a
  // system file, a device) is refused, whoever runs the program.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    target = ResolvedLink(path);
    if (target.empty() || Extension(SplitPath(target).second) != Extension(SplitPath(path).second))
      return fail(kErrLinkToOtherKind);
  }
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(EINVAL);
    if (const int denied = WriteDenied(st, target)) return fail(denied);
  } else if (errno != ENOENT) {
    return fail(errno);
  }

  const auto [folder, name] = SplitPath(target);
  RemoveStaleTemporaries(target);
  const std::string prefix = JoinPath(folder, TemporaryPrefix(name));
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    if (attempt == 100) return fail(EEXIST);
    temp = prefix + RandomChars();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail(errno);
    }
    // Locked until the rename. A cleaner may have taken the file between
    // the open and the lock: then it is gone, and another name is drawn.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat own {};
    if (::fstat(fd, &own) != 0 || own.st_nlink == 0) {
      ::close(fd);
      fd = -1;
    }
  }

  int error = 0;
  if (exists) {
    // Root rewriting another user's file gives it back; others cannot.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
      (void)!::fchown(fd, st.st_uid, st.st_gid);
    if (::fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  } else if (::fchmod(fd, 0644) != 0) {
    error = errno;
  }
  constexpr std::size_t kChunk = 65536;
  for (std::size_t pos = 0; error == 0 && pos < bytes.size(); pos += kChunk) {
    errno = 0;
    if (!WriteChunk(fd, bytes.data() + pos, std::min(kChunk, bytes.size() - pos)))
      error = errno != 0 ? errno : EIO;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    ::close(fd);
    return fail(error);
  }
  ::close(fd);  // releases the lock; the data were synced before the rename

  // The rename is durable once the folder is synced. A folder that cannot
  // be opened or synced (some file systems refuse) still holds the new file.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const bool failed = ::fsync(dir) != 0 && errno == EIO;
    ::close(dir);
    if (failed) return fail(EIO);
  }
  return true;
}

void DiskFileStore::RemoveStaleTemporaries(const std::string& path) {
  const auto [folder, name] = SplitPath(path);
  const std::string prefix = TemporaryPrefix(name);
  const std::string earlier = name + kEarlierTempMark;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string entry = e->d_name;
    const bool ours = entry.starts_with(prefix) && IsRandomTail(entry, prefix.size());
    const bool older = !ours && entry.starts_with(earlier) && IsRandomTail(entry, earlier.size());
    if (!ours && !older) continue;
    const std::string full = JoinPath(folder, entry);
    const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A save still running holds the lock. Once we hold it, the name must
    // still be that file: a save may have renamed it meanwhile.
    struct stat held {
    }, now{};
    bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                 S_ISREG(held.st_mode) && ::lstat(full.c_str(), &now) == 0 &&
                 now.st_dev == held.st_dev && now.st_ino == held.st_ino;
    if (stale && older) stale = std::time(nullptr) - held.st_mtime > kEarlierTempSeconds;
    if (stale) ::unlink(full.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

std::optional<FileStamp> DiskFileStore::Stamp(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

namespace {

// The flock on the lock file. Releasing removes the name first, while the
// lock is still held, so that a waiting writer that opened the old file
// notices (its name no longer leads to it) and opens the name afresh.
class DiskLock : public WriterLock {
 public:
  DiskLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~DiskLock() override {
    struct stat held {
    }, now{};
    if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &now) == 0 &&
        held.st_dev == now.st_dev && held.st_ino == now.st_ino)
      ::unlink(path_.c_str());
    ::close(fd_);
  }

 private:
  int fd_;
  std::string path_;
};

// "PROGRAM PID" from a lock file's first line.
LockHolder ReadHolder(int fd) {
  char text[256] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  LockHolder holder;
  if (n <= 0) return holder;
  std::string line(text, static_cast<std::size_t>(n));
  line = line.substr(0, line.find('\n'));
  const auto space = line.rfind(' ');
  if (space == std::string::npos) return holder;
  holder.program = line.substr(0, space);
  holder.pid = std::strtol(line.c_str() + space + 1, nullptr, 10);
  return holder;
}

}  // namespace

std::unique_ptr<WriterLock> DiskFileStore::TryLock(const std::string& lockPath,
                                                   const std::string& program, LockHolder* holder,
                                                   int* error) {
  const auto fail = [error](int code) -> std::unique_ptr<WriterLock> {
    if (error != nullptr) *error = code;
    return nullptr;
  };
  // A releasing holder removes the name; a few tries find the current file.
  for (int attempt = 0; attempt < 20; ++attempt) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool writable = true;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && errno == EACCES) {
      // Another user's lock file: it can still be locked, not written.
      writable = false;
      fd = ::open(lockPath.c_str(), O_RDONLY | kFlags);
    }
    if (fd < 0) return fail(errno == ELOOP ? kErrLinkToOtherKind : errno);
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink > 1) {
      // Never truncate a device, nor another name of some other file.
      ::close(fd);
      return fail(kErrNotRegularFile);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      if (code == EWOULDBLOCK && holder != nullptr) *holder = ReadHolder(fd);
      ::close(fd);
      return fail(code == EWOULDBLOCK ? kErrLocked : code);
    }
    struct stat now {};
    if (::fstat(fd, &held) != 0 || ::lstat(lockPath.c_str(), &now) != 0 ||
        now.st_dev != held.st_dev || now.st_ino != held.st_ino) {
      ::close(fd);  // released and removed meanwhile
      continue;
    }
    if (writable) {
      const std::string line = program + " " + std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, line.data(), line.size(), 0);
    }
    return std::make_unique<DiskLock>(fd, lockPath);
  }
  return fail(EAGAIN);
}

bool DiskFileStore::Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  SetWriteError(errno);
  return false;
}

std::vector<std::string> DiskFileStore::List(const std::string& folder) const {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && Exists(folder + "/" + name)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool DiskFileStore::CreateFolder(const std::string& folder) {
  // Creates every missing folder along the path.
  for (std::size_t pos = 1; pos != std::string::npos;) {
    pos = folder.find('/', pos + 1);
    const std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      SetWriteError(errno);
      return false;
    }
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetWriteError(ENOTDIR);
    return false;
  }
  return true;
}

LocalTime SystemClock::Now() const {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm tm{};
  const std::time_t secs = tv.tv_sec;
  ::localtime_r(&secs, &tm);
  LocalTime t;
  t.date =
      DateFromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  t.milliseconds = static_cast<int>(tv.tv_usec / 1000);
  return t;
}

}  // namespace orvella
