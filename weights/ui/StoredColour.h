// Colours as the display preferences store them (0x00BBGGRR, or a system
// colour with the high bit set and its index in the low byte) for Qt.
#pragma once

#include <QColor>

#include "model/Types.h"

namespace orvella {

QColor StoredColour(Long stored);

}  // namespace orvella
