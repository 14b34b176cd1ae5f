// Small pieces both windows share: a grid whose row 0 and column 0 are
// fixed header cells, window placement in twips, and colours.
#pragma once

#include <string>
#include <vector>

#include "model/Project.h"
#include "weights/ui/PolarPlot.h"

class QTableWidget;
class QWidget;

namespace orvella {

constexpr int kTwipsPerPixel = 15;

// Hides the table's own headers: row 0 and column 0 of the cells are the
// fixed row and column.
void PrepareFixedGrid(QTableWidget* grid);
// Resizes the grid to the texts (rows of cells) and widths (twips) and
// writes the texts, centred, the fixed cells shaded.
void FillFixedGrid(QTableWidget* grid, const std::vector<std::vector<std::string>>& texts,
                   const std::vector<int>& columnTwips);

// Places a window from a stored rectangle, each value below 1 taken from
// the fallback.
void PlaceWindow(QWidget* window, const WindowRect& stored, const WindowRect& fallback);
// The trial weights window's rectangle when the window layout holds none:
// 6100 x 5000 twips at the main window's vibration data frame.
WindowRect WeightsWindowFallback(const WindowRect& vibDataFrame);
// Grows the window to the room its contents need (its minimum size hint)
// where the stored or default size is smaller.
void GrowToContents(QWidget* window);
// Stores the window's position and size.
void StoreWindowRect(const QWidget* window, WindowRect& rect);

// Fills the widget with the colour and gives its text a colour that reads
// on it.
void SetBackground(QWidget* widget, const QColor& colour);
// Black or white, whichever contrasts more with the background.
QColor ContrastingText(const QColor& background);
// The colour itself where it reads on the background (contrast ratio of at
// least 3), else ContrastingText.
QColor ReadableOn(const QColor& colour, const QColor& background);
// The plot colours of the display preferences; the text reads on the plot
// background.
PolarPlotColours PlotColours(const Project& m);

}  // namespace orvella
