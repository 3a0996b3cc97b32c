// The frame-upload form that the live-image and archive servers accept:
// text fields "id" and "path", file "frame" holding one JPEG. Pure, any thread.
#pragma once

#include "platform/http/HttpServerRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct FrameUpload {
    QString folder;
    QString path;
    QByteArray jpeg;
};

struct FrameUploadResult {
    std::optional<FrameUpload> upload;
    // When refused: the 4xx status and why.
    int status = 0;
    QString reason;

    static FrameUploadResult read(const HttpServerRequest& request, qint64 maxFrameBytes);
};

namespace Jpeg {
// A JPEG with a readable header and an end marker.
bool isValid(const QByteArray& bytes);
} // namespace Jpeg
