#include "capture/TimeStamper.h"

#include "capture/ScratchCopy.h"
#include "platform/Log.h"

#include <QPainter>

#include <exception>

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

TimeStamper::TimeStamper(const QRectF& targetRect, QString operationName)
    : renderer(targetRect)
    , operationName(std::move(operationName))
{
}

QImage TimeStamper::stamp(const QImage& frame, const std::optional<QString>& text)
{
    QImage stamped = frame;
    withOverlay(text, [&](const QImage& overlay) {
        QImage& copy = copyOf(frame);
        if (draw(copy, overlay, frame.size()))
            stamped = copy;
    });
    return stamped;
}

void TimeStamper::stampInPlace(QImage& picture, const std::optional<QString>& text)
{
    withOverlay(text, [&](const QImage& overlay) { draw(picture, overlay, picture.size()); });
}

template <typename Use> void TimeStamper::withOverlay(const std::optional<QString>& text, Use use)
{
    try {
        if (!text)
            return;
        const QImage overlay = renderer.getImageForTime(*text);
        if (!overlay.isNull())
            use(overlay);
    } catch (const std::exception& error) {
        logFailure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        logFailure(QStringLiteral("unknown error"));
    }
}

// The stamp is laid on the frame's top-left corner, so its band runs along the
// frame's top edge whatever their heights. Only the stamp's painted rows are
// blended: its transparent pixels leave the frame unchanged under source-atop.
bool TimeStamper::draw(QImage& target, const QImage& overlay, const QSize& frameSize)
{
    QPainter painter;
    if (target.isNull() || !painter.begin(&target)) {
        logFailure(QStringLiteral("cannot draw on a frame of %1 x %2")
                       .arg(frameSize.width())
                       .arg(frameSize.height()));
        return false;
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    const QRect area = renderer.paintedArea();
    painter.drawImage(area, overlay, area);
    painter.end();
    return true;
}

// A copy of its own to draw on: the camera's pixels are shared and stay untouched.
QImage& TimeStamper::copyOf(const QImage& frame)
{
    ScratchCopy::into(frame, scratch);
    return scratch;
}

void TimeStamper::logFailure(const QString& reason) const
{
    Log::error(QStringLiteral("MainController: %1: Error adding time stamp - %2").arg(operationName, reason));
}
