// The TurboJPEG compressor both JPEG encoders hold, with its output buffer
// reused between pictures, so encoding allocates nothing once it has grown.
#pragma once

#include <QImage>
#include <QString>
#include <QSysInfo>

#include <turbojpeg.h>

struct TurboCompressor {
    // Qt's 32-bit formats are B, G, R, A in memory on little-endian machines.
    static constexpr int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRA : TJPF_ARGB;

    tjhandle compressor = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long capacity = 0;

    TurboCompressor() = default;
    ~TurboCompressor();
    TurboCompressor(const TurboCompressor&) = delete;
    TurboCompressor& operator=(const TurboCompressor&) = delete;

    // Room in the buffer for a 4:2:0 JPEG of the size; false when there is none.
    bool reserve(int width, int height);
    // Logs the compressor's last error as an encoding failure.
    void logFailure() const;
    // The image in a 32-bit format the compressor reads as it lies in memory.
    static QImage readable(const QImage& image);
};
