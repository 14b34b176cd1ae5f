#include "weights/ui/StoredColour.h"

#include <QApplication>
#include <QPalette>

namespace orvella {

QColor StoredColour(Long stored) {
  const auto value = static_cast<std::uint32_t>(stored);
  if (value & 0x80000000u) {
    // The system colours the preferences can hold, by their index.
    const QPalette palette = QApplication::palette();
    switch (value & 0xFFu) {
      case 0x05:  // window background
        return palette.color(QPalette::Base);
      case 0x08:  // window text
        return palette.color(QPalette::Text);
      case 0x0F:  // button face
        return palette.color(QPalette::Button);
      case 0x17:  // tool-tip text
        return palette.color(QPalette::ToolTipText);
      case 0x18:  // tool-tip background
        return palette.color(QPalette::ToolTipBase);
      default:
        return palette.color(QPalette::Window);
    }
  }
  return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                static_cast<int>((value >> 16) & 0xFFu));
}

}  // namespace orvella
