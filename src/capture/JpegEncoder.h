// Encodes 32-bit frames as JPEG (quality 75, 4:2:0) straight from their BGRA
// bytes. One thread at a time; owned by the frame grabber.
#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

class JpegEncoder {
public:
    // The platform's compression factor 0.75 on TurboJPEG's 1-100 scale.
    static constexpr int quality = 75;

    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Empty when the image cannot be encoded.
    QByteArray encode(const QImage& image);

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
};
