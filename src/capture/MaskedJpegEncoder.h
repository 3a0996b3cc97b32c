// Encodes a 32-bit picture as JPEG as JpegEncoder does (quality 75, 4:2:0),
// with privacy masks filled on the way: the picture is turned into its
// brightness and colour planes, the masks are filled there, and the planes are
// compressed. Filling the planes costs far less than a copy of the picture, and
// the flat areas compress faster. One thread at a time; owned by the frame source.
#pragma once

#include "capture/MaskGeometry.h"

#include <QByteArray>
#include <QImage>

#include <memory>

class MaskedJpegEncoder {
public:
    MaskedJpegEncoder();
    ~MaskedJpegEncoder();
    MaskedJpegEncoder(const MaskedJpegEncoder&) = delete;
    MaskedJpegEncoder& operator=(const MaskedJpegEncoder&) = delete;

    // Empty when the picture cannot be encoded.
    QByteArray encode(const QImage& picture, const PrivacyMaskList& masks);

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
};
