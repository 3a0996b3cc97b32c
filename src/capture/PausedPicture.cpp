/*
 * Paints a fixed-size dark picture with the station's name in bold above a translated notice, or
 * the bare background when text cannot be drawn.
 */
#include "capture/PausedPicture.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

namespace {
constexpr int width = 320;
constexpr int height = 240;
} // namespace

QImage PausedPicture::draw(const QString& stationName)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x26, 0x2a, 0x33));
    // Fonts exist only in a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return image;
    QPainter painter(&image);
    painter.setPen(QColor(0xe6, 0xe8, 0xec));
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    // A name too long for its line ends in an ellipsis. The limit of 296 pixels is the width of
    // the text box, which leaves 12 pixels free on either side.
    const QString name = painter.fontMetrics().elidedText(stationName, Qt::ElideRight, width - 24);
    painter.drawText(QRect(12, 70, width - 24, 40), Qt::AlignCenter, name);
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(12, 120, width - 24, 40), Qt::AlignCenter,
        QCoreApplication::translate("PausedPicture", "Paused by its owner"));
    painter.end();
    return image;
}
