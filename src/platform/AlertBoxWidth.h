// Wide enough for its title: the window manager writes a message box's title
// in the frame, beside the frame's buttons, in a font of its own, and a box
// only as wide as its text shows the title cut ("Passw...dmin"). Main thread.
#pragma once

class QMessageBox;
class QWidget;

namespace AlertBoxWidth {
// The least width of a box (an alert, a sheet) for its window title, within the screen.
int forTitle(const QWidget& box);
// Holds `box` at least that wide; call once its title is set.
void fitTitle(QMessageBox& box);
} // namespace AlertBoxWidth
