// One consumer path's stamp operation: renders the timestamp text with the
// path's own renderer and lays it over a frame (source-atop). Used on the
// path's thread only (the preview's may differ). Owned by the frame grabber.
#pragma once

#include "capture/TimeStampImage.h"

#include <QImage>
#include <QString>

#include <optional>

class TimeStamper {
public:
    // `operationName` names the stamp operation in the error line.
    TimeStamper(const QRectF& targetRect, QString operationName);

    // The stamped frame; the frame itself (shared, untouched) when there is
    // no text yet, no stamp, or stamping failed.
    QImage stamp(const QImage& frame, const std::optional<QString>& text);
    // The same stamp drawn into `picture` itself, for a picture that is the
    // caller's own copy already (held nowhere else), so it is not copied again.
    void stampInPlace(QImage& picture, const std::optional<QString>& text);

private:
    TimeStampImage renderer;
    QString operationName;
    // The last stamped frame, reused once its receiver has dropped it.
    QImage scratch;

    // Calls `use` with the overlay for `text`; a failure is logged.
    template <typename Use> void withOverlay(const std::optional<QString>& text, Use use);
    // False (logged) when `target` cannot be drawn on.
    bool draw(QImage& target, const QImage& overlay, const QSize& frameSize);
    QImage& copyOf(const QImage& frame);
    void logFailure(const QString& reason) const;
};
