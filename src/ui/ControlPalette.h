// Dark colours for the controls that sit on the dark window background
// (buttons, pop-ups, fields) and the round lamps drawn by status check boxes. Main thread.
#pragma once

#include <QPalette>

class QCheckBox;
class QWidget;

namespace ControlPalette {
// `palette` with the dark greys and light text of the controls.
QPalette dark(QPalette palette);
// Buttons, pop-ups and fields of `window` in dark greys with light text.
void applyDark(QWidget* window);
// The check box's indicator becomes a lamp: green when checked, grey when not.
void makeLamp(QCheckBox* box);
} // namespace ControlPalette
