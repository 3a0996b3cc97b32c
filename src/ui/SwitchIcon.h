// The picture of an on/off switch showing its state: green with "ON" when
// on, grey with "OFF" when off. Main thread.
#pragma once

#include <QIcon>
#include <QSize>

namespace SwitchIcon {
QIcon make(bool on, const QSize& size);
} // namespace SwitchIcon
