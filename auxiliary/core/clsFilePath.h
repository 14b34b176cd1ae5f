// A file path split into drive, folder, name and extension, and joined again.
//
// The object parses with one folder separator: the native "/" by default, or
// "\" for paths written on Windows (project files and INI files made there
// hold such paths). With "\" a drive is everything up to the last ":" or, for
// a network path, the leading backslash; with "/" a colon is an ordinary
// file-name character, so only the network form ("//host/share/…") gives a
// drive. Everything else is the same for both separators.
#pragma once

#include <string>

namespace orvella {

// Reported by FullPath set when the text holds characters a path may not hold.
struct FilePathError {
  static constexpr int kInvalidCharacters = 32950;
  int Number = 0;  // 0: no error
  std::string Source;
  std::string Description;
  explicit operator bool() const { return Number != 0; }
};

class clsFilePath {
 public:
  static constexpr char kNativeSeparator = '/';
  static constexpr char kWindowsSeparator = '\\';

  explicit clsFilePath(char separator = kNativeSeparator) : sep_(separator) {}

  // Parses the text into the four parts; the parts keep what was parsed even
  // when an error is returned.
  FilePathError FullPath(const std::string& text);
  // Drive + Path + Name + Ext.
  std::string FullPath() const { return drive_ + path_ + name_ + ext_; }
  // The last whole path given, trimmed.
  const std::string& GivenPath() const { return given_; }

  void Drive(const std::string& text);  // appends ":" unless present
  const std::string& Drive() const { return drive_; }
  void Path(const std::string& text);  // begins and ends with the separator
  const std::string& Path() const { return path_; }
  void Name(const std::string& text) { name_ = text; }
  const std::string& Name() const { return name_; }
  void Ext(const std::string& text);  // begins with "."
  const std::string& Ext() const { return ext_; }

  // Path without its trailing separator; empty when Path is shorter than 2.
  std::string PathShort() const;
  // The folder above Path, as a path of its own (the drive alone for a root).
  clsFilePath Parent() const;
  // Name or Ext holds a wildcard or a parenthesis.
  bool IsWild() const;
  // The joined path is not empty and holds no character invalid in a path.
  bool IsValidFilePath() const;

  char Separator() const { return sep_; }

 private:
  std::string CollapseSeparators(const std::string& text) const;

  char sep_;
  std::string given_;
  std::string drive_;
  std::string path_;
  std::string name_;
  std::string ext_;
};

}  // namespace orvella
