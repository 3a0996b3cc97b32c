// The picture every output hands out while the station is paused: the
// pictures' size, the station's name and that its owner paused it; never a
// camera frame. Main thread (it draws text).
#pragma once

#include <QImage>
#include <QString>

namespace PausedPicture {
// Drawn for `stationName`; without a GUI application (no fonts) a plain
// picture with no text.
QImage draw(const QString& stationName);
} // namespace PausedPicture
