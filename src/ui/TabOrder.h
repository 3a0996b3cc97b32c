// Tab moves through a window's inputs in the order of its layouts (rows of
// a grid or form, left to right, top to bottom), whatever order they were
// created in; an input outside every layout comes last. Main thread.
#pragma once

class QWidget;

namespace TabOrder {
void followLayout(QWidget* window);
} // namespace TabOrder
