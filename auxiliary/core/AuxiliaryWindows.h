// The rules of the comments, machine-picture and display-preference windows
// that do not need a screen: where each window opens, how the comment text is
// kept in the project record, what the picture window shows when it opens,
// and the display preferences' working copy.
#pragma once

#include <optional>
#include <string>

#include "model/Project.h"

namespace orvella::auxiliary {

// ---- Window rectangles (twips) ----

// The browser takes its stored rectangle only when the main window is larger
// than it in both height and width and the stored height and width are set;
// otherwise it keeps its designed size and place.
std::optional<WindowRect> BrowserRestoreRect(const WindowRect& stored, Long mainHeight,
                                             Long mainWidth);

// The comments window: each stored value that is set (top and left >= 0,
// width and height > 0) is taken, the others fall back to 315, 315, 6100,
// 3100.
WindowRect CommentsRestoreRect(const WindowRect& stored);

// The picture window: each stored value that is set replaces the designed one.
WindowRect PictureRestoreRect(const WindowRect& stored, const WindowRect& designed);

// A window extent in twips as stored: whole twips, halves to even.
Long RoundTwips(double twips);

// ---- Comments ----

constexpr int kCommentLines = 5;
constexpr int kCommentLineChars = 94;

// The five comment lines joined, with blanks at both ends removed; every line
// break (CR LF, or a bare LF or CR) is shown as one LF.
std::string ShowComments(const Project& m);

// Stores text in CommentLine 1..5 (94 characters each, blank-padded; what lies
// beyond 470 characters is dropped) and the current time in CommentDate 1.
// Line breaks are stored as CR LF, counting two characters. Nothing is
// written to disk.
void StoreComments(Project& m, const std::string& text);

// ---- Machine picture ----

enum class PictureOnOpen {
  None,     // no picture stored: empty image
  Show,     // show the stored file
  Missing,  // the stored file is gone: message, empty image, path kept
};

// Right-trims MachinePicture (stored back blank-padded) and tells what the
// window shows; path receives the trimmed path.
PictureOnOpen CheckStoredPicture(Project& m, std::string& path,
                                 bool (*exists)(const std::string&) = nullptr);

// The two lines shown for a stored picture file that does not exist.
std::string MissingPictureMessage();

// The message for a chosen file that holds no picture the program can read
// (`reason` is the image reader's own word for it, may be empty).
std::string NotAPictureMessage(const std::string& path, const std::string& reason);

// The folder the picture dialog opens in: the stored picture's folder, or
// the project's when no picture is stored.
std::string PictureDialogFolder(Project& m);

// Stores a chosen picture path (or blanks) and saves the project set-up.
bool StorePicture(Project& m, const std::string& path);

// ---- Display preferences ----

// The display preference window's working copy: every control edits it, and
// the project's record changes only when it is accepted (OK or Apply).
class DisplayPrefsEditor {
 public:
  explicit DisplayPrefsEditor(const DisplayPrefsRecord& prefs);

  const DisplayPrefsRecord& Working() const { return work_; }
  void SetFrequencyUnits(int index) { work_.FrequencyUnits = static_cast<Integer>(index); }
  void SetReportViewer(int index) { work_.ReportViewer = index; }
  void SetTraceColor(int trace, Long colour) { work_.TraceColor[trace] = colour; }
  // Background buttons 0..3: border, background, grid, frame.
  void SetPlotColor(int button, Long colour);
  Long PlotColor(int button) const;
  // Left-aligned, cut or blank-padded to 20 characters.
  void SetMachineName(const std::string& name) { work_.MachineName = name; }

  // OK and Apply: the working copy becomes the project's record and is
  // saved. Returns false when the file could not be written. Cancel leaves
  // the record as it was last applied.
  bool Accept(Project& m) const;

 private:
  DisplayPrefsRecord work_;
};

// A stored colour (0x00BBGGRR, or a system colour 0x800000nn) as 0xRRGGBB.
std::uint32_t RgbOfStoredColour(Long stored);
// 0xRRGGBB as stored (0x00BBGGRR).
Long StoredColourOfRgb(std::uint32_t rgb);
// The caption colour (0xRRGGBB: black or white) with the higher contrast on
// a button face of colour rgb, by relative luminance: pure blue or a dark
// violet take white, yellow, green and cyan take black.
std::uint32_t CaptionRgbOn(std::uint32_t rgb);

}  // namespace orvella::auxiliary
