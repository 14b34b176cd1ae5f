/*
 * Holds the screen-free rules of the comments, machine-picture and display-preference windows,
 * each working directly on the Project record. Window rectangles are chosen from stored values
 * with fall-backs. Comment text moves between the editor and five fixed-width CommentLine fields,
 * and the picture path is trimmed, checked and saved. DisplayPrefsEditor keeps a working copy that
 * replaces the project's record only on Accept. The colour helpers convert between the stored
 * 0x00BBGGRR form and 0xRRGGBB and pick a readable caption colour.
 */
#include "auxiliary/core/AuxiliaryWindows.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "auxiliary/core/ProjectBrowser.h"
#include "model/Encoding.h"
#include "model/ProjectFiles.h"

namespace orvella::auxiliary {

std::optional<WindowRect> BrowserRestoreRect(const WindowRect& stored, Long mainHeight,
                                             Long mainWidth) {
  // The comparisons are strict. A stored 6000 by 8000 rectangle is used under a 9000 by 12000 main
  // window, but not when the main window is exactly 8000 wide, and a zero height or width also
  // falls back.
  if (mainHeight > stored.Height && mainWidth > stored.Width && stored.Height > 0 &&
      stored.Width > 0)
    return stored;
  return std::nullopt;
}

WindowRect CommentsRestoreRect(const WindowRect& stored) {
  WindowRect r;
  r.Top = stored.Top >= 0 ? stored.Top : 315;
  r.Left = stored.Left >= 0 ? stored.Left : 315;
  r.Width = stored.Width > 0 ? stored.Width : 6100;
  r.Height = stored.Height > 0 ? stored.Height : 3100;
  return r;
}

WindowRect PictureRestoreRect(const WindowRect& stored, const WindowRect& designed) {
  WindowRect r = designed;
  // Unlike the comments window, a stored top or left of 0 is taken here; only negative positions
  // or non-positive sizes keep the designed values.
  if (stored.Top >= 0) r.Top = stored.Top;
  if (stored.Left >= 0) r.Left = stored.Left;
  if (stored.Height > 0) r.Height = stored.Height;
  if (stored.Width > 0) r.Width = stored.Width;
  return r;
}

Long RoundTwips(double twips) {
  // nearbyint follows the current rounding mode; in the default mode 2.5 becomes 2 and 3.5 becomes
  // 4.
  return static_cast<Long>(std::nearbyint(twips));
}

std::string ShowComments(const Project& m) {
  std::string all;
  for (const auto& line : m.ProjectSetup.Analyzer.CommentLine) all += line.str();
  // Trimming happens on the joined lines before any line break is converted, so only the blanks at
  // the two outer ends are removed.
  all = Trim(all);
  // CR LF as stored, and a bare LF or CR from other writers, become one LF.
  std::string shown;
  // For example, "a\r\nb\rc\nd" becomes "a\nb\nc\nd"; the LF after a CR is skipped by advancing i
  // past it.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\r') {
      shown += '\n';
      if (i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      shown += all[i];
    }
  }
  return shown;
}

void StoreComments(Project& m, const std::string& text) {
  auto& a = m.ProjectSetup.Analyzer;
  // Index 1 of CommentDate takes the current date from the project's clock each time comments are
  // stored.
  a.CommentDate[1] = m.clock().Now().date;
  // Line breaks are stored as CR LF, so the lines read back alike wherever
  // the project file goes; each pair counts as two characters.
  std::string crlf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An LF not already preceded by a CR gets one, and a CR not followed by an LF gets one, so
    // "a\nb" becomes "a\r\nb", four characters. Existing CR LF pairs are copied unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) crlf += '\n';
  }
  // Counted in characters, not bytes, so a character is never split.
  const auto chars = DecodeUtf8(crlf);
  for (int k = 1; k <= kCommentLines; ++k) {
    std::string line;
    const std::size_t from = static_cast<std::size_t>(kCommentLineChars) * (k - 1);
    for (std::size_t i = from; i < chars.size() && i < from + kCommentLineChars; ++i)
      AppendUtf8(line, chars[i]);
    a.CommentLine[k] = line;  // blank-padded to 94
  }
}

namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

PictureOnOpen CheckStoredPicture(Project& m, std::string& path,
                                 bool (*exists)(const std::string&)) {
  auto& stored = m.ProjectSetup.Analyzer.MachinePicture;
  // The trimmed path is written back into the record. An empty result means no picture, whatever
  // exists function was supplied.
  path = stored.trimmed();
  stored = path;
  if (path.empty()) return PictureOnOpen::None;
  // Without a supplied function the disk is checked, and a directory or a path that cannot be
  // examined counts as missing.
  return (exists ? exists : FileExists)(path) ? PictureOnOpen::Show : PictureOnOpen::Missing;
}

std::string MissingPictureMessage() {
  return "The previously defined Machine Graphic\nPicture File does not exist.";
}

std::string NotAPictureMessage(const std::string& path, const std::string& reason) {
  std::string text = "The file\n" + path + "\nis not a picture that can be read";
  // An empty reason adds only the full stop; otherwise the reason goes in brackets before it.
  text += reason.empty() ? "." : " (" + reason + ").";
  return text + "\nThe Machine Graphic Picture is unchanged.";
}

std::string PictureDialogFolder(Project& m) {
  auto& stored = m.ProjectSetup.Analyzer.MachinePicture;
  const std::string trimmed = Trim(stored.str());
  // With no stored picture the record is left untouched and the project's own folder is used.
  if (trimmed.empty()) return FolderOfPath(m.ProjectPath);
  stored = trimmed;
  return FolderOfPath(trimmed);
}

bool StorePicture(Project& m, const std::string& path) {
  // The path is set in the record before saving, so it stays there even when the save returns
  // false.
  m.ProjectSetup.Analyzer.MachinePicture = path;
  return SaveProjectPart(m, 1);
}

DisplayPrefsEditor::DisplayPrefsEditor(const DisplayPrefsRecord& prefs) : work_(prefs) {
  // Trimmed once here, so the working copy starts without trailing blanks.
  work_.MachineName = work_.MachineName.trimmed();
}

void DisplayPrefsEditor::SetPlotColor(int button, Long colour) {
  // Buttons outside 0..3 change nothing, and PlotColor returns 0 for them.
  switch (button) {
    case 0:
      work_.BorderColor = colour;
      break;
    case 1:
      work_.BackgroundColor = colour;
      break;
    case 2:
      work_.GridColor = colour;
      break;
    case 3:
      work_.FrameColor = colour;
      break;
    default:
      break;
  }
}

Long DisplayPrefsEditor::PlotColor(int button) const {
  switch (button) {
    case 0:
      return work_.BorderColor;
    case 1:
      return work_.BackgroundColor;
    case 2:
      return work_.GridColor;
    case 3:
      return work_.FrameColor;
    default:
      return 0;
  }
}

bool DisplayPrefsEditor::Accept(Project& m) const {
  // The record is replaced before the save, so it holds the working copy even when Accept returns
  // false.
  m.DisplayPrefs = work_;
  return SaveDisplayPrefs(m);
}

std::uint32_t RgbOfStoredColour(Long stored) {
  const auto value = static_cast<std::uint32_t>(stored);
  // A top byte of 0x80 marks a system colour whose low byte indexes the table below. An index past
  // the table's end gives 0xF0F0F0.
  if ((value & 0xFF000000u) == 0x80000000u) {
    // The system colours a stored value may name, in their usual light
    // desktop shades (0xRRGGBB), by index.
    static constexpr std::array<std::uint32_t, 31> kSystem = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0xF0F0F0, 0xF0F0F0};
    const std::uint32_t index = value & 0xFFu;
    return index < kSystem.size() ? kSystem[index] : 0xF0F0F0;
  }
  // Otherwise the low byte is red and the third byte is blue, so stored 0x000000FF gives 0xFF0000,
  // and StoredColourOfRgb turns it back; the top byte is dropped.
  const std::uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

Long StoredColourOfRgb(std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return static_cast<Long>((b << 16) | (g << 8) | r);
}

namespace {

// sRGB component (0..255) in linear light.
double Linear(std::uint32_t component) {
  const double c = component / 255.0;
  // The sRGB transfer curve is linear up to 0.04045 and a 2.4 power above it, so 255 maps to 1.0
  // and 0 maps to 0.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::uint32_t CaptionRgbOn(std::uint32_t rgb) {
  const double luminance = 0.2126 * Linear((rgb >> 16) & 0xFF) +
                           0.7152 * Linear((rgb >> 8) & 0xFF) + 0.0722 * Linear(rgb & 0xFF);
  // Contrast ratios (L1 + 0.05) / (L2 + 0.05) against white and black.
  const double onWhite = 1.05 / (luminance + 0.05), onBlack = (luminance + 0.05) / 0.05;
  // For pure blue the luminance is 0.0722, so white scores about 8.6 against black's 2.4 and white
  // is chosen. The two scores are equal near a luminance of 0.18, and a tie returns black.
  return onWhite > onBlack ? 0xFFFFFF : 0x000000;
}

}  // namespace orvella::auxiliary
