#include "capture/TimeStamper.h"

#include "platform/Log.h"

#include <QPainter>

#include <exception>

TimeStamper::TimeStamper(const QRectF& targetRect, QString operationName)
    : renderer(targetRect)
    , operationName(std::move(operationName))
{
}

QImage TimeStamper::stamp(const QImage& frame, const std::optional<QString>& text)
{
    try {
        if (!text)
            return frame;
        const QImage overlay = renderer.getImageForTime(*text);
        if (overlay.isNull())
            return frame;
        return composite(frame, overlay, *text);
    } catch (const std::exception& error) {
        logFailure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        logFailure(QStringLiteral("unknown error"));
    }
    return frame;
}

// Both images share their bottom-left corner, so a stamp as high as the frame
// puts its band along the frame's top edge. Only the stamp's painted rows are
// blended: its transparent pixels leave the frame unchanged under source-atop.
QImage TimeStamper::composite(const QImage& frame, const QImage& overlay, const QString& text) const
{
    // A copy of its own: the camera's pixels are shared and stay untouched.
    QImage result = frame.format() == QImage::Format_ARGB32_Premultiplied
        ? frame.copy()
        : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter;
    if (result.isNull() || !painter.begin(&result)) {
        logFailure(
            QStringLiteral("cannot draw on a frame of %1 x %2").arg(frame.width()).arg(frame.height()));
        return frame;
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    const QRect area = renderer.paintedArea(text);
    const QPoint origin(0, frame.height() - overlay.height());
    painter.drawImage(area.translated(origin), overlay, area);
    painter.end();
    return result;
}

void TimeStamper::logFailure(const QString& reason) const
{
    Log::error(QStringLiteral("MainController: %1: Error adding time stamp - %2").arg(operationName, reason));
}
