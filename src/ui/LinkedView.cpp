/*
 * Passes the parent on; both page links start out null.
 */
#include "ui/LinkedView.h"

LinkedView::LinkedView(QWidget* parent)
    : QWidget(parent)
{
}
