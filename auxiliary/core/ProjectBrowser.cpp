/*
 * Builds the rows of the project browser and opens a project chosen in it. FolderReader supplies
 * folder entries and file facts, and DiskFolderReader reads them from the disk. ListProjects
 * collects the project's folder, its parent and their immediate subfolders, lists the project
 * files in each, sorts them, and adds size and date texts. OpenBrowserProject then opens one
 * chosen path and restores the previous project path when the open is refused.
 */
#include "auxiliary/core/ProjectBrowser.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "model/ProjectFiles.h"
#include "model/Units.h"

namespace orvella::auxiliary {

namespace fs = std::filesystem;

std::vector<FolderEntry> DiskFolderReader::Entries(const std::string& folder) const {
  std::vector<FolderEntry> out;
  std::error_code ec;
  // Any error ends the listing quietly with what was read so far. Entries come in no fixed order,
  // so the callers sort them.
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Names starting with a dot are skipped, which also drops the . and .. entries.
    if (name.empty() || name[0] == '.') continue;
    std::error_code kind;
    FolderEntry e;
    e.name = name;
    e.isFolder = it->is_directory(kind);
    // When a type check fails the entry is neither folder nor file, and both callers pass over it.
    e.isFile = !e.isFolder && it->is_regular_file(kind);
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<FileFacts> DiskFolderReader::Facts(const std::string& path) const {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  FileFacts f;
  f.bytes = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The file clock's time is converted to the system clock, cut to whole seconds, and split in
  // local time for DateFromParts. Any failure on the way gives no facts.
  const auto system = fs::file_time_type::clock::to_sys(written);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::seconds>(system));
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return std::nullopt;
  f.modified = DateFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
  return f;
}

std::string FolderOfPath(const std::string& path) {
  const auto last = path.rfind(kSeparator);
  // The separator is kept: with / as separator, "/a/b/p.orv" gives "/a/b/". A path without any
  // separator gives an empty folder.
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string ParentFolder(const std::string& folder) {
  if (folder.size() < 3) return {};
  // The search starts before the last character, so a trailing separator is passed over: "/a/b/"
  // gives "/a/", and "/a/" gives "/". Texts under three characters have no parent.
  for (std::size_t i = folder.size() - 1; i-- > 0;)
    if (folder[i] == kSeparator) return folder.substr(0, i + 1);
  return {};
}

void AddFolders(const FolderReader& reader, const std::string& folder,
                std::vector<std::string>& list) {
  // The folder itself comes first, followed by its subfolders in byte order, each ending in a
  // separator.
  list.push_back(folder);
  auto entries = reader.Entries(folder);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const auto& e : entries) {
    if (!e.isFolder || e.name == "." || e.name == "..") continue;
    const std::string candidate = folder + e.name + kSeparator;
    // Each candidate is compared with the list's first entry, so when the parent is added after
    // the project folder, the project folder is not listed a second time.
    if (candidate != list.front()) list.push_back(candidate);
  }
}

FileInfo GetFileInfo(const FolderReader& reader, const std::string& path) {
  const auto facts = reader.Facts(path);
  if (!facts) return {};
  // Halves go to even: 1536 bytes are 2 KB, and so are 2560 bytes.
  const double kb = std::nearbyint(static_cast<double>(facts->bytes) / 1024.0);
  const double most = std::numeric_limits<Long>::max();
  // Sizes beyond the largest Long are clamped to it. A path without facts gives 0 kilobytes, which
  // FormatKilobytes shows as empty text.
  return {static_cast<Long>(std::min(kb, most)), facts->modified};
}

std::string FormatKilobytes(Long kilobytes) {
  if (kilobytes == 0) return {};
  const std::string digits = std::to_string(std::abs(static_cast<long long>(kilobytes)));
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose remaining digit count is a multiple of three, so
    // 1234567 gives "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return kilobytes < 0 ? "-" + out : out;
}

bool IsProjectFileName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The extension is compared without regard to case, so "A.orv" and "B.ORV" are both listed,
  // although IsOpenableProjectPath accepts only the lower-case ending.
  return tail == ".ORV";
}

namespace {

// Folder texts compare without regard to case, as a list control sorts.
bool FolderBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

}  // namespace

std::vector<BrowserRow> ListProjects(const FolderReader& reader, const std::string& projectPath) {
  std::vector<std::string> folders;
  const std::string folder = FolderOfPath(projectPath);
  AddFolders(reader, folder, folders);
  if (const std::string parent = ParentFolder(folder); !parent.empty())
    AddFolders(reader, parent, folders);

  std::vector<BrowserRow> rows;
  for (const auto& f : folders) {
    auto entries = reader.Entries(f);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const auto& e : entries)
      if (e.isFile && IsProjectFileName(e.name)) rows.push_back({Trim(e.name), Trim(f), {}, {}});
  }
  // Names are first sorted by byte within each folder. This stable sort by folder, ignoring case,
  // then groups the rows by folder and keeps that name order.
  std::stable_sort(rows.begin(), rows.end(), [](const BrowserRow& a, const BrowserRow& b) {
    return FolderBefore(a.directory, b.directory);
  });
  for (auto& row : rows) {
    // Sizes and dates are read only after sorting, with one Facts call for each row.
    const FileInfo info = GetFileInfo(reader, row.Path());
    row.size = FormatKilobytes(info.kilobytes);
    row.modified = FormatDate(info.stamp);
  }
  return rows;
}

BrowserOpen OpenBrowserProject(Project& m, const std::string& path) {
  // Nothing is opened while acquisition is running.
  if (m.Run().AcquisitionOn()) return BrowserOpen::Ignored;
  if (!IsOpenableProjectPath(path)) return BrowserOpen::NotOpenable;
  const std::string previous = m.ProjectPath;
  // ProjectPath is kept without its four-character extension before OpenProject is called. An
  // empty refusal text means the project opened.
  m.ProjectPath = path.substr(0, path.size() - 4);
  const std::string refusal = OpenProject(m, false, "");
  if (refusal.empty()) return BrowserOpen::Opened;
  // Nothing of the refused file was read: the open project stays open.
  m.ProjectPath = previous;
  // The caption is rebuilt from the version text and the restored path.
  m.ui().SetCaption("Orvella v" + VersionCaptionText() + previous);
  m.ui().ShowMessage(refusal, MessageIcon::Critical);
  return BrowserOpen::Refused;
}

bool IsOpenableProjectPath(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".orv") == 0;
}

std::string NotOpenableMessage(const std::string& path) {
  return "Orvella opens project files whose names end in \".orv\"." + std::string("\n") + path +
         "\n" + "Rename the file to open it.";
}

}  // namespace orvella::auxiliary
