#include "capture/JpegEncoder.h"

#include "platform/Log.h"

#include <turbojpeg.h>

#include <QSysInfo>

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

struct JpegEncoder::Handle {
    tjhandle compressor = tjInitCompress();
    // Reused between frames of the same size, so encoding allocates nothing.
    unsigned char* buffer = nullptr;
    unsigned long capacity = 0;

    ~Handle()
    {
        tjFree(buffer);
        if (compressor)
            tjDestroy(compressor);
    }
    bool reserve(int width, int height)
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
};

JpegEncoder::JpegEncoder()
    : handle(std::make_unique<Handle>())
{
}

JpegEncoder::~JpegEncoder() = default;

QByteArray JpegEncoder::encode(const QImage& image)
{
    // Qt's 32-bit formats are B, G, R, A in memory on little-endian machines.
    constexpr int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRA : TJPF_ARGB;
    QImage source = image;
    if (source.format() != QImage::Format_ARGB32_Premultiplied && source.format() != QImage::Format_ARGB32
        && source.format() != QImage::Format_RGB32)
        source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!handle->compressor || source.isNull() || !handle->reserve(source.width(), source.height()))
        return {};
    unsigned char* output = handle->buffer;
    unsigned long size = handle->capacity;
    const int result = tjCompress2(handle->compressor, source.constBits(), source.width(),
        static_cast<int>(source.bytesPerLine()), source.height(), pixelFormat, &output, &size, TJSAMP_420,
        quality, TJFLAG_NOREALLOC);
    if (result != 0) {
        Log::error(QStringLiteral("MainController: sendImage: JPEG encoding failed - %1")
                       .arg(QString::fromLocal8Bit(tjGetErrorStr2(handle->compressor))));
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(output), static_cast<int>(size));
}
