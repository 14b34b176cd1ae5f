// The project browser's list: the ".orv" files of the open project's folder,
// of that folder's immediate subfolders, of its parent folder and of the
// parent's other immediate subfolders (one level, never deeper), with their
// sizes in KB and last-modified times, ordered by folder.
//
// Folders are written with the native "/" and always end in it. The folder
// walk goes through FolderReader so tests can list folders that do not exist
// and files of any size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Project.h"

namespace orvella::auxiliary {

constexpr char kSeparator = '/';

struct FolderEntry {
  std::string name;
  bool isFolder = false;
  bool isFile = false;  // a plain file (a folder is neither)
};

struct FileFacts {
  std::uint64_t bytes = 0;
  Date modified = 0;  // local time
};

class FolderReader {
 public:
  virtual ~FolderReader() = default;
  // The entries of a folder without "." and ".."; empty when it cannot be read.
  virtual std::vector<FolderEntry> Entries(const std::string& folder) const = 0;
  // Size and last-modified time of a plain file; nullopt when there is none.
  virtual std::optional<FileFacts> Facts(const std::string& path) const = 0;
};

// Reads the disk. Hidden entries (names beginning with ".") are left out, as
// the folder listing of a desktop file manager leaves them out.
class DiskFolderReader : public FolderReader {
 public:
  std::vector<FolderEntry> Entries(const std::string& folder) const override;
  std::optional<FileFacts> Facts(const std::string& path) const override;
};

// The path up to and including its last "/"; empty when there is none.
std::string FolderOfPath(const std::string& path);

// The folder above a folder that ends in "/": the text up to and including
// the "/" before the trailing one; empty for a text shorter than 3 characters
// (the root "/" has no parent).
std::string ParentFolder(const std::string& folder);

// Appends folder and its immediate subfolders, leaving out a subfolder equal
// to the list's first entry.
void AddFolders(const FolderReader& reader, const std::string& folder,
                std::vector<std::string>& list);

// Size in KB (bytes / 1024, halves to even) and last-modified time; 0 and the
// zero date when the file is not there.
struct FileInfo {
  Long kilobytes = 0;
  Date stamp = 0;
};
FileInfo GetFileInfo(const FolderReader& reader, const std::string& path);

// A whole number with the pattern "###,###,###": thousands separated by
// commas, nothing at all for 0.
std::string FormatKilobytes(Long kilobytes);

// A name the "*.orv" listing gives and whose last three characters are "orv"
// in any case.
bool IsProjectFileName(const std::string& name);

struct BrowserRow {
  std::string project;    // file name with its extension
  std::string directory;  // folder, ending in "/"
  std::string size;       // "###,###,###"
  std::string modified;   // "dd-mmm-yyyy hh:mm:ss"
  std::string Path() const { return directory + project; }
};

// The rows of the list for the project at projectPath (full path without
// extension), sorted ascending by folder text; rows of one folder keep the
// order of their names.
std::vector<BrowserRow> ListProjects(const FolderReader& reader, const std::string& projectPath);

// What a double-click on a row does.
enum class BrowserOpen {
  Ignored,      // acquisition is on: nothing happens
  NotOpenable,  // the file's extension is not ".orv" exactly (see below)
  Opened,
  Refused,  // its file is not a project's: the operator was told, the open project stays
};

// Opens the project file at path as the current project: ProjectPath = path
// without its last four characters, then OpenProject without copying.
// Project files are opened by their base name + ".orv"; a file listed as
// "A.ORV" would open (and create) a different, empty "A.orv" on a file system
// that tells cases apart, so such a file is not opened.
BrowserOpen OpenBrowserProject(Project& m, const std::string& path);

// Whether a listed file can be opened: its name ends in ".orv" exactly.
bool IsOpenableProjectPath(const std::string& path);

// The message shown when a listed file cannot be opened for its extension.
std::string NotOpenableMessage(const std::string& path);

}  // namespace orvella::auxiliary
