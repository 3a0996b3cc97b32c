#include "capture/TimeStampImage.h"

#include <QFontMetrics>
#include <QPainter>

#include <utility>

namespace {
const QColor bandColour = QColor::fromRgbF(0, 0, 0, 0.3);
}

TimeStampImage::TimeStampImage(const QRectF& targetRect)
    : rect(targetRect)
    , font(QStringLiteral("Helvetica"))
{
    // The band text was drawn 12 points high on a 72-dpi bitmap: 12 pixels.
    font.setPixelSize(12);
}

QString TimeStampImage::drawnText(const QString& text)
{
    if (text.size() <= maxCharacters)
        return text;
    int length = maxCharacters;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

void TimeStampImage::renderText(const QString& text)
{
    const int width = static_cast<int>(rect.width());
    const int height = static_cast<int>(rect.height());
    bitmapImage = QImage();
    if (width <= 0 || height <= 0)
        return;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width, bandHeight), bandColour);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(textX, baselineFromTop), drawnText(text));
    painter.end();
    bitmapImage = std::move(image);
}

QImage TimeStampImage::getImageForTime(const QString& text)
{
    renderText(text);
    // The caller gets the only reference; the renderer keeps nothing.
    return std::exchange(bitmapImage, QImage());
}

QRect TimeStampImage::paintedArea(const QString& text) const
{
    const int width = static_cast<int>(rect.width());
    const int height = static_cast<int>(rect.height());
    QRect glyphs = QFontMetrics(font).boundingRect(drawnText(text));
    glyphs.translate(textX, baselineFromTop);
    // A margin for antialiasing at the glyph edges.
    glyphs.adjust(-2, -2, 2, 2);
    return QRect(0, 0, width, bandHeight).united(glyphs).intersected(QRect(0, 0, width, height));
}
