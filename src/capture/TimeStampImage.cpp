#include "capture/TimeStampImage.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstring>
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

bool TimeStampImage::prepareCanvas(int width, int height)
{
    if (canvas.size() == QSize(width, height) && canvas.isDetached()) {
        // Only the rows the last call painted go back to transparent.
        for (int y = 0; y <= textArea.bottom(); ++y)
            std::memset(canvas.scanLine(y), 0, static_cast<size_t>(canvas.bytesPerLine()));
        return true;
    }
    canvas = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return false;
    canvas.fill(Qt::transparent);
    return true;
}

void TimeStampImage::layOut(const QString& text)
{
    if (laidOut && text == layoutText)
        return;
    laidOut = true;
    layoutText = text;
    const QString drawn = drawnText(text);
    layout.setText(drawn);
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), font);
    QRect glyphs = QFontMetrics(font).boundingRect(drawn);
    glyphs.translate(textX, baselineFromTop);
    // A margin for antialiasing at the glyph edges.
    glyphs.adjust(-2, -2, 2, 2);
    textArea = QRect(0, 0, static_cast<int>(rect.width()), bandHeight)
                   .united(glyphs)
                   .intersected(QRect(0, 0, static_cast<int>(rect.width()), static_cast<int>(rect.height())));
}

void TimeStampImage::renderText(const QString& text)
{
    const int width = static_cast<int>(rect.width());
    const int height = static_cast<int>(rect.height());
    bitmapImage = QImage();
    if (width <= 0 || height <= 0 || !prepareCanvas(width, height))
        return;
    layOut(text);
    QPainter painter(&canvas);
    painter.fillRect(QRect(0, 0, width, bandHeight), bandColour);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // A laid-out text is placed by its top left corner, the baseline one ascent below.
    painter.drawStaticText(QPointF(textX, baselineFromTop - QFontMetricsF(font).ascent()), layout);
    painter.end();
    bitmapImage = canvas;
}

QImage TimeStampImage::getImageForTime(const QString& text)
{
    renderText(text);
    // The caller holds the bitmap; the renderer draws on it again only once
    // the caller has dropped it.
    return std::exchange(bitmapImage, QImage());
}
