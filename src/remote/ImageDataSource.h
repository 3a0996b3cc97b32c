// Where the local server takes the current frame from: the main controller's
// frame grab. Main thread.
#pragma once

#include <QByteArray>

#include <optional>

class ImageDataSource {
public:
    virtual ~ImageDataSource() = default;
    // The current frame as JPEG, or nothing when no frame is held.
    virtual std::optional<QByteArray> captureImageData() = 0;
};
