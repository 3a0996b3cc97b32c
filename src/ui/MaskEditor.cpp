/*
 * Lets the user draw, select, move and resize privacy masks over a picture. Masks are kept as
 * fractions of the picture, so they stay valid when the widget or the picture changes size;
 * pictureArea and toWidget turn them into pixels for painting and hit testing, and a finished drag
 * is converted back. Mouse and keyboard share the same list, selection and append path. Edits by
 * the user emit masksEdited with the whole new list, while setMasks does not.
 */
#include "ui/MaskEditor.h"

#include "capture/PrivacyMasks.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {
const QColor outlineColour(0xd8, 0xdb, 0xe0);
const QColor dragColour(0xff, 0xd0, 0x40);
} // namespace

MaskEditor::MaskEditor(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Takes focus by Tab and by click, which the keyboard commands depend on.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAccessibleName(tr("Masked areas"));
    setToolTip(tr("Drag over the picture to hide an area; select one and press Delete to remove it"));
    setAccessibleDescription(tr("Insert adds a masked area, Page Up and Page Down select one, the arrow "
                                "keys move it, Shift with the arrow keys resizes it, Delete removes it"));
}

void MaskEditor::setPicture(const QImage& picture)
{
    shown = picture;
    update();
}

// A drag begun over the old masks is dropped. selectMask returns early when nothing was selected,
// so the repaint is asked for separately.
void MaskEditor::setMasks(const PrivacyMaskList& masks)
{
    list = masks;
    dragStart.reset();
    selectMask(-1);
    update();
}

void MaskEditor::selectMask(int index)
{
    // An index outside the list means no selection. Listeners are told only of a real change.
    const int next = index >= 0 && index < list.size() ? index : -1;
    if (next == selected)
        return;
    selected = next;
    update();
    emit selectionChanged(selected);
}

void MaskEditor::removeSelected()
{
    if (selected < 0)
        return;
    list.removeAt(selected);
    // After the removal the old index would name the next mask or none at all, so it is cleared
    // before listeners hear anything.
    selected = -1;
    update();
    emit selectionChanged(selected);
    emit masksEdited(list);
}

void MaskEditor::addMask()
{
    // Centred: 0.375 on either side plus a side of 0.25 makes 1.
    append(QRectF(0.375, 0.375, 0.25, 0.25));
}

void MaskEditor::append(const QRectF& mask)
{
    list.append(mask);
    selected = list.size() - 1;
    update();
    emit selectionChanged(selected);
    emit masksEdited(list);
}

void MaskEditor::nudgeSelected(int dx, int dy, bool resize)
{
    if (selected < 0)
        return;
    QRectF mask = list.at(selected);
    if (resize) {
        // The left and top edges stay put. A width of 0.03 reduced by one step would be 0.01 and
        // is held at 0.02.
        mask.setWidth(std::max(keyStep, mask.width() + dx * keyStep));
        mask.setHeight(std::max(keyStep, mask.height() + dy * keyStep));
        // Applied after the minimum, so the picture's edge wins: at x 0.9 a width of 0.09 grows to
        // 0.1, not 0.11.
        mask.setWidth(std::min(mask.width(), 1.0 - mask.x()));
        mask.setHeight(std::min(mask.height(), 1.0 - mask.y()));
    } else {
        // Moving keeps the size: a mask 0.25 wide at x 0.74 stops at 0.75 instead of going to
        // 0.76.
        mask.moveLeft(std::clamp(mask.x() + dx * keyStep, 0.0, 1.0 - mask.width()));
        mask.moveTop(std::clamp(mask.y() + dy * keyStep, 0.0, 1.0 - mask.height()));
    }
    const std::optional<QRectF> kept = MaskGeometry::clamped(mask);
    // A step against the edge changes nothing, so it causes no repaint and no signal.
    if (!kept || *kept == list.at(selected))
        return;
    list[selected] = *kept;
    update();
    emit masksEdited(list);
}

QSize MaskEditor::pictureSize() const
{
    // A 4:3 size stands in until a picture arrives, so masks can be shown and drawn before that.
    return shown.isNull() ? QSize(320, 240) : shown.size();
}

QRect MaskEditor::pictureArea() const
{
    // Fits the picture whole and centres it. A 1280 x 720 picture in a 400 x 300 widget becomes
    // 400 x 225, placed at (0, 37).
    const QSize fitted = pictureSize().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF MaskEditor::toWidget(const QRectF& relative) const
{
    const QRect area = pictureArea();
    // With that area, a mask at (0.5, 0.2) of size 0.25 x 0.4 lands at (200, 82) and measures 100
    // x 90.
    return QRectF(area.x() + relative.x() * area.width(), area.y() + relative.y() * area.height(),
        relative.width() * area.width(), relative.height() * area.height());
}

int MaskEditor::maskAt(const QPoint& point) const
{
    // Backwards, because paintEvent draws later masks over earlier ones and the click should hit
    // the one on top.
    for (int i = list.size() - 1; i >= 0; --i) {
        if (toWidget(list.at(i)).contains(point))
            return i;
    }
    return -1;
}

void MaskEditor::paintPicture(QPainter& painter, const QRect& area)
{
    if (shown.isNull()) {
        painter.fillRect(area, QColor(0x20, 0x22, 0x26));
        painter.setPen(outlineColour);
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, tr("No picture from the camera yet"));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, shown);
}

void MaskEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect area = pictureArea();
    paintPicture(painter, area);
    // A drag may leave the picture once begun; the clip keeps its frame and the mask outlines
    // inside.
    painter.setClipRect(area);
    for (int i = 0; i < list.size(); ++i) {
        const QRectF mask = toWidget(list.at(i));
        painter.fillRect(mask, QColor::fromRgb(PrivacyMasks::fillColour));
        painter.setPen(
            i == selected ? QPen(palette().color(QPalette::Highlight), 2) : QPen(outlineColour, 1));
        painter.drawRect(mask.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (dragStart) {
        painter.setPen(QPen(dragColour, 1, Qt::DashLine));
        painter.drawRect(QRect(*dragStart, dragNow).normalized());
    }
    if (hasFocus()) {
        // The focus frame follows the widget's edge, which can lie outside the picture, so the
        // clip must go first.
        painter.setClipping(false);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void MaskEditor::mousePressEvent(QMouseEvent* event)
{
    // Presses on the black bars or with other buttons start no drag and go to the base class.
    if (event->button() != Qt::LeftButton || !pictureArea().contains(event->pos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragStart = event->pos();
    dragNow = event->pos();
}

void MaskEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragStart)
        return;
    dragNow = event->pos();
    update();
}

void MaskEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragStart || event->button() != Qt::LeftButton)
        return;
    const QPoint start = *dragStart;
    // Ended before anything is announced, so listeners and the next repaint no longer find a drag
    // in progress.
    dragStart.reset();
    dragNow = event->pos();
    update();
    const QPoint moved = dragNow - start;
    // Both directions must reach the limit: 30 by 3 pixels is still a click. A click on bare
    // picture finds no mask and so drops the selection.
    if (std::abs(moved.x()) < smallestDrag || std::abs(moved.y()) < smallestDrag) {
        selectMask(maskAt(start));
        return;
    }
    const QRect area = pictureArea();
    // Normalizing allows drags up or to the left; the shift makes the picture's corner the origin.
    // With the picture at (0, 37), a drag from (100, 87) to (199, 136) becomes 100 x 50 pixels at
    // (100, 50).
    const QRectF dragged = QRectF(QRect(start, dragNow).normalized()).translated(-area.topLeft());
    const std::optional<QRectF> mask = MaskGeometry::fromPixels(dragged, area.size());
    if (mask)
        append(*mask);
}

void MaskEditor::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && selected >= 0) {
        removeSelected();
        return;
    }
    // Escape is taken only during a drag; otherwise it is passed on through the base class.
    if (event->key() == Qt::Key_Escape && dragStart) {
        dragStart.reset();
        update();
        return;
    }
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        addMask();
        return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (!list.isEmpty()) {
            const int step = event->key() == Qt::Key_PageDown ? 1 : -1;
            // With nothing selected, Page Down starts at the first mask and Page Up at the last.
            // Adding the size keeps the remainder from going negative: from 0 of 3, Page Up gives
            // (0 - 1 + 3) % 3 = 2.
            selectMask(selected < 0 ? (step > 0 ? 0 : list.size() - 1)
                                    : (selected + step + list.size()) % list.size());
        }
        return;
    default:
        break;
    }
    // Without a selected mask the arrows are left to the window.
    const int dx = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    const int dy = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    if ((dx || dy) && selected >= 0) {
        nudgeSelected(dx, dy, resize);
        return;
    }
    QWidget::keyPressEvent(event);
}
