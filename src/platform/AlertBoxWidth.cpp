#include "platform/AlertBoxWidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

namespace {
// Room for the frame's buttons (close, maximise, minimise) and its margins.
constexpr int frameButtons = 160;
// Window managers' title fonts run larger and bolder than the box's text.
constexpr double titleFontGrowth = 1.3;
} // namespace

int AlertBoxWidth::forTitle(const QWidget& box)
{
    const QFontMetrics metrics(box.font());
    const int wanted
        = static_cast<int>(metrics.horizontalAdvance(box.windowTitle()) * titleFontGrowth) + frameButtons;
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return std::min(wanted, screenWidth * 9 / 10);
}

void AlertBoxWidth::fitTitle(QMessageBox& box)
{
    // QMessageBox sizes itself from its layout's least width; a spacer
    // across the grid's bottom row raises that to the title's.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(forTitle(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}
