// What the three live plots of the main window show, computed from the
// project model without any widget: the polar plot of the runs' 1x vectors,
// the time plot of the run's waveforms and the spectrum plot of the latest
// spectra, with their axes, cursors and labels, the tool-bar buttons above
// them and the axis-limit editor.
//
// LiveDisplays holds the display state of the main window (scale mode, user
// limits, editor state) and one scene per plot. Each operation updates the
// scenes the way the window's graphs are updated; the Qt side copies a scene
// into its graph after every call and copies back the axis ranges the user
// changed by zooming or panning (axes()). Trace, cursor and label numbers
// follow the graphs: channel k is trace k, cursor k and cursor label k.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/Project.h"
#include "plots/core/PlotGeometry.h"

namespace orvella::plotcore {

enum Plot : int { kPolar = 1, kTime = 2, kSpectrum = 3 };

struct TextLabel {
  std::string text;
  Point anchor;
  int alignment = kAlignCenter;
  Long colour = 0;   // 0x00BBGGRR as stored
  int fontSize = 0;  // points; 0 the plot's own font
  bool bold = false;
  bool operator==(const TextLabel&) const = default;
};

struct ChannelButton {
  bool visible = false;
  bool enabled = false;
  bool buttonFace = true;  // the system button face, else `colour`
  Long colour = 0;
  std::string caption;
  std::string toolTip;
};

struct PolarScene {
  bool hasTraces = false;  // traces, labels and markers exist
  Axes axes{{-1, 1}, {-1, 1}};
  ByChannel<std::vector<Point>> traces;
  ByChannel<bool> traceVisible{};
  std::array<std::vector<Point>, 7> circles;  // traces 9..15
  std::vector<Point> arrow;                   // trace 16; empty without a tach
  std::array<TextLabel, 80> runLabels;        // label 10 (ch - 1) + r + 1 at index 10 (ch - 1) + r
  ByChannel<TextLabel> markers;
  TextLabel caption;  // the grid division
};

// The time and spectrum plots: Y values against X = x0 + i dx.
struct WaveScene {
  bool hasTraces = false;  // traces 1..8 with their cursors and cursor labels exist
  Axes axes{{0, 1}, {-1, 1}};
  bool logY = false;
  std::string xCaption;
  std::string yCaption;
  double dx = 1;
  ByChannel<std::vector<double>> values;  // sized once per set-up and reused
  ByChannel<bool> traceVisible{};
  ByChannel<double> cursorX{};
  ByChannel<double> cursorY{};
  ByChannel<bool> cursorVisible{};
  ByChannel<TextLabel> cursorLabels;
};

// The display-side integration of one channel's waveform (trapezoid rule,
// mean removal and a high-pass below the cutoff in the frequency domain).
// The FFT plans are made for one block size when it is set, never while
// plotting.
class DisplayIntegrator {
 public:
  DisplayIntegrator();
  ~DisplayIntegrator();
  DisplayIntegrator(const DisplayIntegrator&) = delete;
  DisplayIntegrator& operator=(const DisplayIntegrator&) = delete;

  void SetSize(int n);
  int size() const { return n_; }
  // Integrates channel ch of the model's WaveBlock into out (size() values).
  // The number of zeroed lines (0 .. round(fc / df)) is returned.
  int Integrate(const Project& m, int ch, std::span<double> out);

 private:
  struct Plans;
  int n_ = 0;
  std::vector<double> a_, y_;
  std::unique_ptr<Plans> plans_;
};

class LiveDisplays {
 public:
  explicit LiveDisplays(Project& m);
  ~LiveDisplays();

  // Display state of the main window (not stored).
  int ScaleMode = 1;  // 1 Instrument, 2 Auto, 3 User
  int ReferenceChannel = 0;
  Table<Single, 3> UserXMin{}, UserXMax{}, UserYMin{}, UserYMax{};  // 1 polar, 2 time, 3 spectrum
  int ActivePlot = kPolar;
  int EditAxis = 1;  // 1 X, 2 Y
  int EditEnd = 1;   // 1 minimum, 2 maximum
  Single EditValue = 0;

  // Entry points of the main window.
  // dataGridSetup runs where the data grid is set up in the sequence.
  void SetupDisplay(const std::function<void()>& dataGridSetup = {});
  void PlotTheData();
  // New display preferences: the plots set up again and redrawn.
  void Refresh_DPrefs();

  void SetupChannelButtons();
  void SetupPlots();
  void SetupPolarPlot();
  void SetupTimePlot();
  void SetupSpectrumPlot();
  void SetAxisCaptions();
  void DrawChannelMarkers();
  void DrawPolarGrid();
  void DrawRotationArrow();
  void PlotPolar();
  void PlotTime();
  void PlotSpectrum();
  void UpdateCursorLabels(int plot);
  void IntegrateForDisplay(int ch, std::span<double> out);

  // Start-up: Instrument scale, and the plots' current axes as user limits.
  void InitialiseScale();

  // Tool-bar buttons.
  void cmdPScale_Click();
  void cmdPChnl_Click(int k);
  void cmdAnnData_Click();
  void cmdLog_Click();

  // A mouse press over a plot at (x, y) in axis units. Inside the plot area
  // the time and spectrum cursors move there (true); on or beyond an axis the
  // axis-limit editor is opened for the axis end pressed (false, editor()).
  bool PressPlot(int plot, double x, double y);
  struct Editor {
    bool visible = false;
    AxisLimitChoice choice;
    std::string text;
  };
  const Editor& editor() const { return editor_; }
  // Leaving the editor's text box: the value is read and the plots are
  // redrawn on User scale.
  void CommitAxisLimit(const std::string& text);

  // Moves cursor k of the time or spectrum plot (dragging) and refreshes the
  // labels.
  void MoveCursor(int plot, int k, double x);
  // Zoom or pan ended with its key: the plot's axes become its user limits.
  void CaptureUserLimits(int plot);

  const std::array<ChannelButton, 8>& channelButtons() const { return buttons_; }
  bool logButtonOn() const { return spectrum_.logY; }

  const PolarScene& polar() const { return polar_; }
  const WaveScene& time() const { return time_; }
  const WaveScene& spectrum() const { return spectrum_; }
  // The axes of a plot; the window writes here what zoom and pan changed.
  Axes& axes(int plot);

 private:
  // With keepOnZero a user limit of 0 leaves that axis end as it is.
  void ApplyUserLimits(int plot, bool keepOnZero);
  void RedrawAsScaleChange();
  bool Shown(int ch) const;

  Project& m_;
  std::array<ChannelButton, 8> buttons_{};
  PolarScene polar_;
  WaveScene time_;
  WaveScene spectrum_;
  Editor editor_;
  DisplayIntegrator integrator_;
};

}  // namespace orvella::plotcore
