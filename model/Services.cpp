#include "Services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "Units.h"

namespace orvella {

bool FileStore::WriteAt(const std::string& path, std::uint64_t offset,
                        const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> content;
  if (Exists(path)) {
    auto old = ReadAll(path);
    if (!old) return false;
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

bool FileStore::Copy(const std::string& from, const std::string& to) {
  auto bytes = ReadAll(from);
  return bytes && WriteAll(to, *bytes);
}

bool DiskFileStore::Exists(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::uint8_t>> DiskFileStore::ReadAll(const std::string& path,
                                                                int* error) const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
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
  // The temporary file lives beside the target so the rename stays on one
  // file system and replaces the target in one step.
  std::string temp = path + ".~saving-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat st {};
  ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  constexpr std::size_t kChunk = 65536;
  bool ok = true;
  for (std::size_t pos = 0; ok && pos < bytes.size(); pos += kChunk)
    ok = WriteChunk(fd, bytes.data() + pos, std::min(kChunk, bytes.size() - pos));
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

bool DiskFileStore::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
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
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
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
