#include "ui/PreviewView.h"

#include <QMetaObject>
#include <QPainter>

PreviewView::PreviewView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewView::setImage(const QImage& image)
{
    {
        QMutexLocker lock(&mutex);
        latest = image;
    }
    // Repaint on the widget's own thread; a queued call dies with the widget.
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

QImage PreviewView::image() const
{
    QMutexLocker lock(&mutex);
    return latest;
}

namespace {
// Camera pictures are opaque (alpha 255). Seen as RGB32 over the same bytes,
// the raster engine scales them by copying instead of blending, which is most
// of what an idle station spends on its preview.
QImage opaqueView(const QImage& picture)
{
    const QImage::Format format = picture.format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32)
        return picture;
    return QImage(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                  QImage::Format_RGB32);
}
} // namespace

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage shown = image();
    if (shown.isNull()) {
        painter.fillRect(rect(), Qt::black);
        painter.setPen(QColor(0x9a, 0x9e, 0xa6));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("No camera\nAdd one in the preferences"));
        return;
    }
    QSize target = shown.size().scaled(size(), Qt::KeepAspectRatio);
    QRect area(QPoint(0, 0), target);
    area.moveCenter(rect().center());
    // Plain scaling: smooth scaling every frame would double the idle station's CPU.
    // Only the bars beside the picture need black.
    for (const QRect& bar : QRegion(rect()).subtracted(area))
        painter.fillRect(bar, Qt::black);
    painter.drawImage(area, opaqueView(shown));
}
