#include "capture/TurboCompressor.h"

#include "platform/Log.h"

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

TurboCompressor::~TurboCompressor()
{
    tjFree(buffer);
    if (compressor)
        tjDestroy(compressor);
}

bool TurboCompressor::reserve(int width, int height)
{
    const unsigned long needed = tjBufSize(width, height, TJSAMP_420);
    if (needed == static_cast<unsigned long>(-1))
        return false;
    if (needed <= capacity)
        return true;
    tjFree(buffer);
    buffer = tjAlloc(static_cast<int>(needed));
    capacity = buffer ? needed : 0;
    return buffer != nullptr;
}

void TurboCompressor::logFailure() const
{
    Log::error(QStringLiteral("MainController: sendImage: JPEG encoding failed - %1")
                   .arg(QString::fromLocal8Bit(tjGetErrorStr2(compressor))));
}

QImage TurboCompressor::readable(const QImage& image)
{
    if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
        || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
