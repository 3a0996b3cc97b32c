#include "ui/PreviewView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {
// Camera pictures are opaque (alpha 255). Seen as RGB32 over the same bytes,
// the raster engine scales them by copying instead of blending, which is most
// of what an idle station spends on its preview.
QImage opaqueView(const QImage& picture)
{
    const QImage::Format format = picture.format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32)
        return picture;
    return QImage(
        picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(), QImage::Format_RGB32);
}

// Platforms that draw for no screen: nobody can see what is painted there.
bool drawsForNoScreen()
{
    static const bool none = QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
    return none;
}
} // namespace

PreviewView::PreviewView(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    throttle.setSingleShot(true);
    connect(&throttle, &QTimer::timeout, this, &PreviewView::repaintPicture);
    sinceLastPaint.start();
}

void PreviewView::setImage(const QImage& image)
{
    {
        QMutexLocker lock(&mutex);
        latest = image;
    }
    // One repaint request at a time travels to the widget's thread, however
    // many frames come; a queued call dies with the widget.
    if (seen && !frameQueued.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { frameArrived(); }, Qt::QueuedConnection);
}

QImage PreviewView::image() const
{
    QMutexLocker lock(&mutex);
    return latest;
}

bool PreviewView::canBeSeen() const
{
    if (drawsForNoScreen() || !isVisible())
        return false;
    const QWidget* top = window();
    if (top->isMinimized())
        return false;
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed();
}

bool PreviewView::setSeen(bool now)
{
    if (seen.exchange(now) == now)
        return false;
    emit seenChanged(now);
    return true;
}

void PreviewView::lookAgain()
{
    const bool now = canBeSeen();
    // What the window shows was painted before it was hidden or minimised, or
    // not at all: frames that came meanwhile (or the last one there will be,
    // as the camera's unavailable picture) are only in `latest`.
    if (setSeen(now) && now)
        update();
}

// After the event that says so: a window's state and exposure are settled
// only once it has been handled.
void PreviewView::lookAgainSoon()
{
    QMetaObject::invokeMethod(
        this, [this] { lookAgain(); }, Qt::QueuedConnection);
}

void PreviewView::watchWindow()
{
    QWidget* top = window();
    if (top != watchedWindow) {
        if (watchedWindow && watchedWindow != this)
            watchedWindow->removeEventFilter(this);
        watchedWindow = top;
        // As a window of its own it hears its state changes itself.
        if (top != this)
            top->installEventFilter(this);
    }
    QWindow* surface = top->windowHandle();
    if (surface != watchedSurface) {
        if (watchedSurface)
            watchedSurface->removeEventFilter(this);
        watchedSurface = surface;
        if (surface)
            surface->installEventFilter(this);
    }
}

void PreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    lookAgain();
}

void PreviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setSeen(false);
}

bool PreviewView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == watchedSurface && type == QEvent::Expose)
        lookAgainSoon();
    else if (watched == watchedWindow && type == QEvent::WindowStateChange)
        lookAgainSoon();
    return QWidget::eventFilter(watched, event);
}

// The preview as a window of its own.
void PreviewView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        lookAgainSoon();
}

void PreviewView::frameArrived()
{
    frameQueued = false;
    lookAgain();
    if (!seen || throttle.isActive())
        return;
    const qreal refreshRate = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : 60;
    const auto frameMs = static_cast<qint64>(1000 / refreshRate);
    const qint64 waited = sinceLastPaint.elapsed();
    if (waited < frameMs) {
        throttle.start(static_cast<int>(frameMs - waited));
        return;
    }
    repaintPicture();
}

void PreviewView::repaintPicture()
{
    if (!seen)
        return;
    const QImage shown = image();
    if (shown.isNull() || shown.size() != paintedSize)
        update();
    else
        update(pictureArea(shown.size()));
}

QRect PreviewView::pictureArea(const QSize& picture) const
{
    // At its own size where it fits: a plain copy of the frame's rows, where
    // scaling it up cost more than all the rest of the station.
    const QSize shown = picture.width() <= width() && picture.height() <= height()
        ? picture
        : picture.scaled(size(), Qt::KeepAspectRatio);
    QRect area(QPoint(0, 0), shown);
    area.moveCenter(rect().center());
    return area;
}

void PreviewView::paintEvent(QPaintEvent* event)
{
    ++paints;
    sinceLastPaint.restart();
    // Painted whole already: what it shows is the latest picture.
    setSeen(canBeSeen());
    QPainter painter(this);
    const QImage shown = image();
    paintedSize = shown.size();
    if (shown.isNull()) {
        painter.fillRect(rect(), Qt::black);
        painter.setPen(QColor(0x9a, 0x9e, 0xa6));
        painter.drawText(
            rect(), Qt::AlignCenter | Qt::TextWordWrap, tr("No camera\nAdd one in the preferences"));
        return;
    }
    const QRect area = pictureArea(shown.size());
    // The bars need black only when they are part of this paint (shown,
    // resized, uncovered); a new frame repaints the picture's area alone.
    for (const QRect& bar : event->region().subtracted(area))
        painter.fillRect(bar, Qt::black);
    // Plain scaling where it must shrink: smooth scaling every frame would
    // double the idle station's CPU.
    if (area.size() == shown.size())
        painter.drawImage(area.topLeft(), opaqueView(shown));
    else
        painter.drawImage(area, opaqueView(shown));
}
