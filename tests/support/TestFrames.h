// Frames and JPEG decoding for tests of the frame paths.
#pragma once

#include "platform/capture/Frame.h"

#include <QByteArray>
#include <QImage>

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace TestFrames {
// A frame over its own pixels, 0xAARRGGBB each (BGRA in memory).
inline FramePtr fromPixels(int width, int height, std::shared_ptr<std::vector<quint32>> pixels)
{
    auto frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    frame->stride = width * 4;
    frame->pixels = reinterpret_cast<const uint8_t*>(pixels->data());
    frame->storage = std::move(pixels);
    return frame;
}

// A frame of one colour.
inline FramePtr solid(int width, int height, quint32 argb)
{
    return fromPixels(
        width, height, std::make_shared<std::vector<quint32>>(static_cast<size_t>(width) * height, argb));
}

// A frame with a horizontal gradient, so scaling and encoding have detail.
inline FramePtr gradient(int width, int height)
{
    auto pixels = std::make_shared<std::vector<quint32>>(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            (*pixels)[static_cast<size_t>(y) * width + x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return fromPixels(width, height, std::move(pixels));
}

// The decoded JPEG as RGB32, or a null image when it is no JPEG.
inline QImage decodeJpeg(const QByteArray& jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    QImage image;
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(jpeg.size()), &width, &height,
            &subsampling, &colourspace)
        == 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        if (tjDecompress2(handle, data, static_cast<unsigned long>(jpeg.size()), image.bits(), width,
                static_cast<int>(image.bytesPerLine()), height, TJPF_BGRX, 0)
            != 0)
            image = QImage();
    }
    tjDestroy(handle);
    return image;
}

// The subsampling the JPEG header declares, or -1.
inline int jpegSubsampling(const QByteArray& jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = -1, colourspace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
            static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling, &colourspace)
        != 0)
        subsampling = -1;
    tjDestroy(handle);
    return subsampling;
}
} // namespace TestFrames
