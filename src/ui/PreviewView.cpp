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

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage shown = image();
    if (shown.isNull()) {
        painter.setPen(QColor(0x9a, 0x9e, 0xa6));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("No camera\nAdd one in the preferences"));
        return;
    }
    QSize target = shown.size().scaled(size(), Qt::KeepAspectRatio);
    QRect area(QPoint(0, 0), target);
    area.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, shown);
}
