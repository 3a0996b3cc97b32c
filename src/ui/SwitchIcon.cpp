#include "ui/SwitchIcon.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace SwitchIcon {
namespace {
    const QColor onColour(0x2e, 0xa0, 0x43);
    const QColor offColour(0x70, 0x70, 0x70);
    constexpr qreal knobInsetPixels = 2;
} // namespace

QIcon make(bool on, const QSize& size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? onColour : offColour);
    painter.drawRoundedRect(track, radius, radius);
    // The knob sits on the side the switch was pushed to, the word on the other.
    const qreal knob = track.height() - 2 * knobInsetPixels;
    const qreal knobLeft = on ? track.right() - knobInsetPixels - knob : track.left() + knobInsetPixels;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobLeft, track.top() + knobInsetPixels, knob, knob));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(qMax(8, size.height() / 2));
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRectF word = on
        ? QRectF(track.left(), track.top(), knobLeft - track.left(), track.height())
        : QRectF(knobLeft + knob, track.top(), track.right() - knobLeft - knob, track.height());
    painter.drawText(word, Qt::AlignCenter,
        on ? QCoreApplication::translate("SwitchIcon", "ON")
           : QCoreApplication::translate("SwitchIcon", "OFF"));
    painter.end();
    return QIcon(picture);
}
} // namespace SwitchIcon
