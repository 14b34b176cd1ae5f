/*
 * Splits a path text into drive, folder, name and extension by the separator chosen at
 * construction, and rebuilds or derives paths from those parts. FullPath(text) clears all four
 * parts, takes the drive off first, splits the rest, and only then checks each part for forbidden
 * characters. The setters normalise one part each, and Parent reparses through FullPath twice.
 */
#include "auxiliary/core/clsFilePath.h"

#include "model/Types.h"

namespace orvella {

namespace {

bool HasAnyOf(const std::string& text, const std::string& chars) {
  return text.find_first_of(chars) != std::string::npos;
}

}  // namespace

FilePathError clsFilePath::FullPath(const std::string& text) {
  given_ = Trim(text);
  drive_.clear();
  path_.clear();
  name_.clear();
  ext_.clear();
  if (given_.empty()) return {};

  // Example with "\": "C:\dir\file.orv" gives drive "C:", path "\dir\", name "file" and ext
  // ".orv"; "\\host\share\f" takes the drive at the last doubled separator, so drive "\" and rest
  // "\host\share\f".
  const std::string s = given_;
  const std::string pair(2, sep_);
  std::string rest = s;
  const auto colon = sep_ == kWindowsSeparator ? s.rfind(':') : std::string::npos;
  if (colon != std::string::npos) {
    drive_ = s.substr(0, colon + 1);
    rest = s.substr(colon + 1);
  } else if (const auto twin = s.rfind(pair); twin != std::string::npos) {
    drive_ = s.substr(0, twin + 1);
    rest = s.substr(twin + 1);
  }

  // A dot anywhere in rest picks this branch, even a dot in a folder name, and this branch keeps
  // the path as given without collapsing separators. "a." gives ext ".", which is dropped below.
  if (rest.find('.') != std::string::npos) {
    std::string file = rest;
    if (const auto last = rest.rfind(sep_); last != std::string::npos) {
      path_ = rest.substr(0, last + 1);
      file = rest.substr(last + 1);
    }
    if (const auto dot = file.rfind('.'); dot != std::string::npos) {
      ext_ = file.substr(dot);
      name_ = file.substr(0, dot);
    } else {
      name_ = file;
    }
    if (ext_ == ".") ext_.clear();
  } else if (!rest.empty() && rest.back() == sep_) {
    path_ = CollapseSeparators(rest);
  } else if (const auto last = rest.rfind(sep_); last != std::string::npos) {
    name_ = rest.substr(last + 1);
    path_ = CollapseSeparators(rest.substr(0, last + 1));
  } else {
    name_ = rest;
  }

  // The other platform's separator is what "/" is to a Windows path: not
  // allowed in any part. The native separator itself is, naturally.
  std::string folderInvalid = "<>|(*)?\"";
  std::string fileInvalid = "<>|\"";
  if (sep_ == kWindowsSeparator) {
    folderInvalid += '/';
    fileInvalid += '/';
  }
  if (HasAnyOf(path_, folderInvalid) || HasAnyOf(drive_, folderInvalid) ||
      HasAnyOf(name_, fileInvalid) || HasAnyOf(ext_, fileInvalid)) {
    return {FilePathError::kInvalidCharacters, "clsFilePath: Property Set FullPath",
            "Invalid file name characters in path string."};
  }
  return {};
}

void clsFilePath::Drive(const std::string& text) {
  drive_ = text;
  if (drive_.empty() || drive_.back() != ':') drive_ += ':';
}

void clsFilePath::Path(const std::string& text) {
  path_ = text;
  if (path_.empty() || path_.front() != sep_) path_.insert(path_.begin(), sep_);
  if (path_.back() != sep_) path_ += sep_;  // a lone separator begins and ends it
}

void clsFilePath::Ext(const std::string& text) {
  ext_ = text;
  if (ext_.empty() || ext_.front() != '.') ext_.insert(ext_.begin(), '.');
}

std::string clsFilePath::PathShort() const {
  return path_.size() >= 2 ? path_.substr(0, path_.size() - 1) : std::string();
}

// The first parse reads the last folder as a name: path "/a/b/" gives PathShort "/a/b", so name
// "b" and path "/a/". The second parse of drive plus that path drops the name and leaves "/a/".
clsFilePath clsFilePath::Parent() const {
  clsFilePath parent(sep_);
  parent.FullPath(drive_ + PathShort());
  parent.FullPath(parent.Drive() + parent.Path());
  return parent;
}

bool clsFilePath::IsWild() const {
  return HasAnyOf(name_, "()*?") || HasAnyOf(ext_, "()*?");
}

bool clsFilePath::IsValidFilePath() const {
  const std::string joined = FullPath();
  std::string invalid = "*?<>|\"";
  if (sep_ == kWindowsSeparator) invalid += '/';
  return !joined.empty() && !HasAnyOf(joined, invalid);
}

std::string clsFilePath::CollapseSeparators(const std::string& text) const {
  std::string out;
  for (char c : text)
    if (c != sep_ || out.empty() || out.back() != sep_) out += c;
  return out;
}

}  // namespace orvella
