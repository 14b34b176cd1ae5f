/*
 * Converts between stored twips and Qt pixels at 15 twips a pixel, rounding to the nearest pixel,
 * and between stored colours and QColor through the RGB helpers.
 */
#include "auxiliary/ui/WindowPlacement.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

#include "auxiliary/core/AuxiliaryWindows.h"

namespace orvella::auxiliary {

int PixelsOfTwips(Long twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

Long TwipsOfPixels(int pixels) {
  return RoundTwips(static_cast<double>(pixels) * kTwipsPerPixel);
}

WindowRect WindowRectOf(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  WindowRect r;
  // Example: an inner width of 320 px is 4800 twips, stored as 4920 with the border; PlaceWindow
  // turns 4920 back into 320 px.
  r.Height = TwipsOfPixels(window.height()) + kBorderHeightTwips;
  r.Width = TwipsOfPixels(window.width()) + kBorderWidthTwips;
  r.Top = TwipsOfPixels(outer.top());
  r.Left = TwipsOfPixels(outer.left());
  return r;
}

void PlaceWindow(QWidget& window, const WindowRect& rect) {
  window.move(PixelsOfTwips(rect.Left), PixelsOfTwips(rect.Top));
  // At least one pixel each way, for a stored size smaller than the border.
  window.resize(std::max(1, PixelsOfTwips(rect.Width - kBorderWidthTwips)),
                std::max(1, PixelsOfTwips(rect.Height - kBorderHeightTwips)));
}

QColor ColourOf(Long stored) {
  const std::uint32_t rgb = RgbOfStoredColour(stored);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

Long StoredColourOf(const QColor& colour) {
  // QColor::rgb carries alpha in its top byte; the mask keeps only red, green and blue.
  return StoredColourOfRgb(static_cast<std::uint32_t>(colour.rgb()) & 0xFFFFFFu);
}

void SetBackground(QWidget& window, Long stored) {
  QPalette p = window.palette();
  p.setColor(QPalette::Window, ColourOf(stored));
  window.setPalette(p);
  window.setAutoFillBackground(true);
}

}  // namespace orvella::auxiliary
