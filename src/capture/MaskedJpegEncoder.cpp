/*
 * Turns a picture into 4:2:0 planes, paints the masks over them and compresses the result, so
 * hidden pixels never reach the JPEG. encode() runs in a fixed order: readable source, room for
 * that size, conversion, filling, compression. The planes and the output buffer live in the handle
 * and are overwritten by the next call. A failure at any stage yields an empty array, not an
 * unmasked picture.
 */
#include "capture/MaskedJpegEncoder.h"

#include "capture/JpegEncoder.h"
#include "capture/PrivacyMasks.h"
#include "capture/TurboCompressor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr int planeCount = 3;

// The fill colour as the JPEG's own brightness and colour values (full range).
struct PlaneValues {
    unsigned char luma;
    unsigned char blue;
    unsigned char red;
};

// Adding 0.5 rounds to nearest, as the cast truncates; 254.6 becomes 255.
unsigned char clampByte(double value)
{
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5);
}

// The black fill colour gives brightness 0 and both colour values 128, the neutral middle.
PlaneValues fillValues()
{
    const double r = qRed(PrivacyMasks::fillColour);
    const double g = qGreen(PrivacyMasks::fillColour);
    const double b = qBlue(PrivacyMasks::fillColour);
    return { clampByte(0.299 * r + 0.587 * g + 0.114 * b),
        clampByte(-0.168736 * r - 0.331264 * g + 0.5 * b + 128),
        clampByte(0.5 * r - 0.418688 * g - 0.081312 * b + 128) };
}

// right and bottom are exclusive, unlike those of a QRect. The caller keeps the area inside the
// plane; nothing is checked here.
void fillArea(unsigned char* plane, int stride, int left, int top, int right, int bottom, unsigned char value)
{
    for (int y = top; y < bottom; ++y)
        std::memset(plane + static_cast<size_t>(y) * stride + left, value, static_cast<size_t>(right - left));
}
} // namespace

// Planes and strides always belong to the size in `planned`, which stays null until a reserve()
// has fully succeeded.
struct MaskedJpegEncoder::Handle : TurboCompressor {
    std::vector<unsigned char> planes[planeCount];
    int strides[planeCount] {};
    int heights[planeCount] {};
    QSize planned;

    bool reserve(const QSize& size)
    {
        if (size == planned)
            return true;
        // Forgotten first, so a failure halfway is not taken for a finished layout when the same
        // size comes again.
        planned = QSize();
        for (int component = 0; component < planeCount; ++component) {
            // Odd sizes are padded to whole 2 x 2 blocks: 641 x 481 gives a 642 x 482 brightness
            // plane and 321 x 241 colour planes. The stride equals the padded width, without
            // further alignment.
            strides[component] = tjPlaneWidth(component, size.width(), TJSAMP_420);
            heights[component] = tjPlaneHeight(component, size.height(), TJSAMP_420);
            if (strides[component] <= 0 || heights[component] <= 0)
                return false;
            planes[component].resize(static_cast<size_t>(strides[component]) * heights[component]);
        }
        if (!TurboCompressor::reserve(size.width(), size.height()))
            return false;
        planned = size;
        return true;
    }
};

MaskedJpegEncoder::MaskedJpegEncoder()
    : handle(std::make_unique<Handle>())
{
}

MaskedJpegEncoder::~MaskedJpegEncoder() = default;

QByteArray MaskedJpegEncoder::encode(const QImage& image, const PrivacyMaskList& masks)
{
    const QImage source = TurboCompressor::readable(image);
    // The compressor is null when TurboJPEG could not be initialised. The order matters: reserve()
    // is given a size only once the source is known to exist.
    if (!handle->compressor || source.isNull() || !handle->reserve(source.size()))
        return {};
    unsigned char* planes[planeCount];
    for (int component = 0; component < planeCount; ++component)
        planes[component] = handle->planes[component].data();
    if (tjEncodeYUVPlanes(handle->compressor, source.constBits(), source.width(),
            static_cast<int>(source.bytesPerLine()), source.height(), TurboCompressor::pixelFormat, planes,
            handle->strides, TJSAMP_420, 0)
        != 0) {
        handle->logFailure();
        return {};
    }
    static const PlaneValues fill = fillValues();
    for (const QRectF& mask : masks) {
        const QRect area = MaskGeometry::toPixels(mask, source.size());
        if (area.isEmpty())
            continue;
        // The + 1 turns QRect's last pixel into the exclusive edge fillArea() expects.
        fillArea(planes[0], handle->strides[0], area.left(), area.top(), area.right() + 1, area.bottom() + 1,
            fill.luma);
        // A colour value stands for 2 x 2 pixels: each one the mask touches is
        // filled, so no colour of the hidden area shows at its edges.
        const int left = area.left() / 2;
        const int top = area.top() / 2;
        // Pixel columns 3 to 6 give left 1 and right 4: colour columns 1 to 3, which span pixels 2
        // to 7.
        const int right = std::min((area.right() + 2) / 2, handle->strides[1]);
        const int bottom = std::min((area.bottom() + 2) / 2, handle->heights[1]);
        fillArea(planes[1], handle->strides[1], left, top, right, bottom, fill.blue);
        fillArea(planes[2], handle->strides[2], left, top, right, bottom, fill.red);
    }
    // C++ does not convert an array of plain pointers to one of pointers to const, so the pointers
    // are copied.
    const unsigned char* filled[planeCount] = { planes[0], planes[1], planes[2] };
    unsigned char* output = handle->buffer;
    unsigned long size = handle->capacity;
    // With TJFLAG_NOREALLOC the library must not replace the buffer, so reserve() has to have made
    // it large enough for the worst case. `size` goes in as the capacity and comes back as the
    // JPEG's length.
    if (tjCompressFromYUVPlanes(handle->compressor, filled, source.width(), handle->strides, source.height(),
            TJSAMP_420, &output, &size, JpegEncoder::quality, TJFLAG_NOREALLOC)
        != 0) {
        handle->logFailure();
        return {};
    }
    // A deep copy, because the next call overwrites the buffer.
    return QByteArray(reinterpret_cast<const char*>(output), static_cast<int>(size));
}
