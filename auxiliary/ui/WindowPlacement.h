// Window rectangles in twips, as the window layout stores them, and stored
// colours as Qt colours.
//
// A stored Width and Height include the window's border and title bar. Their
// real size depends on the desktop, so the stored rectangle counts a fixed
// 120 twips of border width and 360 twips of border and title height around
// the inner area: the inner area is what the windows lay out, and a rectangle
// restored and stored again comes back unchanged on every desktop.
#pragma once

#include <QColor>
#include <QWidget>

#include "model/Project.h"

namespace orvella::auxiliary {

constexpr int kTwipsPerPixel = 15;
constexpr Long kBorderWidthTwips = 120;
constexpr Long kBorderHeightTwips = 360;

int PixelsOfTwips(Long twips);
Long TwipsOfPixels(int pixels);

// The window's rectangle as stored: outer position, inner size plus borders.
WindowRect WindowRectOf(const QWidget& window);
// Moves and sizes a window to a stored rectangle.
void PlaceWindow(QWidget& window, const WindowRect& rect);

QColor ColourOf(Long stored);
Long StoredColourOf(const QColor& colour);
// The window's background (the frame colour of the display preferences).
void SetBackground(QWidget& window, Long stored);

}  // namespace orvella::auxiliary
