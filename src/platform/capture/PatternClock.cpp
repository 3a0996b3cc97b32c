#include "platform/capture/PatternClock.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace {
constexpr int padding = 3;

// Text needs the fonts of a GUI application; without one (a test of the
// capture layer alone) the shade is drawn on its own.
bool canDrawText()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

void PatternClock::render(std::time_t now)
{
    // A change of the system's time zone shows within a minute.
    if (now - zoneRead >= 60) {
        tzset();
        zoneRead = now;
    }
    std::tm local {};
    char written[16] = {};
    if (!localtime_r(&now, &local) || std::strftime(written, sizeof written, "%H:%M:%S", &local) == 0)
        return;
    text = QString::fromLatin1(written);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(13);
    const bool withText = canDrawText();
    const QSize size = withText ? QFontMetrics(font).size(Qt::TextSingleLine, text) : QSize(56, 15);
    const QSize bandSize = size + QSize(2 * padding, 2 * padding);
    if (band.size() != bandSize)
        band = QImage(bandSize, QImage::Format_ARGB32_Premultiplied);
    band.fill(QColor(0, 0, 0, 110));
    if (!withText)
        return;
    QPainter painter(&band);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band.rect(), Qt::AlignCenter, text);
}

void PatternClock::drawOn(unsigned char* pixels, int width, int height, int stride, std::time_t now)
{
    if (now != shown) {
        render(now);
        shown = now;
    }
    if (band.isNull())
        return;
    const int left = width - margin - band.width();
    const int top = margin;
    if (left < 0 || top + band.height() > height || stride < width * 4)
        return;
    // Premultiplied over opaque: each channel keeps (255 - alpha) / 255 of
    // what lay under it and gains the band's own.
    for (int y = 0; y < band.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        unsigned char* to = pixels + (top + y) * stride + left * 4;
        for (int x = 0; x < band.width(); ++x, to += 4) {
            const QRgb over = from[x];
            const unsigned keep = 255 - qAlpha(over);
            to[0] = static_cast<unsigned char>(qBlue(over) + (to[0] * keep + 127) / 255);
            to[1] = static_cast<unsigned char>(qGreen(over) + (to[1] * keep + 127) / 255);
            to[2] = static_cast<unsigned char>(qRed(over) + (to[2] * keep + 127) / 255);
        }
    }
}
