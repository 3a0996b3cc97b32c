/*
 * Makes one shared notice frame on first use and hands out that same frame afterwards. frame()
 * publishes its address in `made`, and isIt() recognises it by that address alone, without
 * drawing.
 */
#include "capture/UnavailablePicture.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <atomic>

namespace {
constexpr int width = 320;
constexpr int height = 240;

FramePtr draw()
{
    // Fonts exist only in a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    image->fill(QColor(0x20, 0x22, 0x26));
    QPainter painter(image.get());
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(0xd8, 0xdb, 0xe0));
    painter.drawText(image->rect(), Qt::AlignCenter | Qt::TextWordWrap,
        QStringLiteral("Camera unavailable,\nwaiting for it to come back"));
    painter.end();
    auto frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    frame->stride = image->bytesPerLine();
    // Points into the image, so the frame must keep `storage` alive for as long as the pixels are
    // read.
    frame->pixels = image->constBits();
    frame->storage = image;
    return frame;
}
} // namespace

namespace {
// Set once the picture is made, for threads that must not draw it.
std::atomic<const Frame*> made { nullptr };
} // namespace

FramePtr UnavailablePicture::frame()
{
    // Initialised once: a null from a first call without a GUI application stays for the whole
    // run.
    static const FramePtr picture = draw();
    made.store(picture.get());
    return picture;
}

bool UnavailablePicture::isIt(const FramePtr& frame)
{
    // The null test comes first because `made` is null too until the picture exists.
    return frame && frame.get() == made.load();
}
