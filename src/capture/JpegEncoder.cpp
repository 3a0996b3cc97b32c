#include "capture/JpegEncoder.h"

#include "capture/TurboCompressor.h"

struct JpegEncoder::Handle : TurboCompressor { };

JpegEncoder::JpegEncoder()
    : handle(std::make_unique<Handle>())
{
}

JpegEncoder::~JpegEncoder() = default;

QByteArray JpegEncoder::encode(const QImage& image)
{
    const QImage source = TurboCompressor::readable(image);
    if (!handle->compressor || source.isNull() || !handle->reserve(source.width(), source.height()))
        return {};
    unsigned char* output = handle->buffer;
    unsigned long size = handle->capacity;
    const int result = tjCompress2(handle->compressor, source.constBits(), source.width(),
        static_cast<int>(source.bytesPerLine()), source.height(), TurboCompressor::pixelFormat, &output,
        &size, TJSAMP_420, quality, TJFLAG_NOREALLOC);
    if (result != 0) {
        handle->logFailure();
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(output), static_cast<int>(size));
}
