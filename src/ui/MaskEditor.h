// The preferences' mask editor: the camera's live picture with its privacy
// masks filled as viewers see them. A drag adds a rectangle, a click selects
// one, Delete (or Backspace) removes the selected one. Without a mouse: Insert
// adds one in the middle, Page Up/Down select, the arrows move the selected
// one and Shift with the arrows resizes it. Main thread; owned by its window.
#pragma once

#include "capture/MaskGeometry.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

class MaskEditor : public QWidget {
    Q_OBJECT
public:
    // A drag shorter than this (in pixels, either way) is a click.
    static constexpr int smallestDrag = 4;
    // What one arrow key moves or resizes a mask by, and the smallest side
    // it shrinks to, relative to the picture.
    static constexpr double keyStep = 0.02;

    explicit MaskEditor(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    QImage picture() const { return shown; }
    // Replaces the masks shown and drops the selection; not announced.
    void setMasks(const PrivacyMaskList& masks);
    const PrivacyMaskList& masks() const { return list; }
    // The selected mask's index, or -1.
    int selectedMask() const { return selected; }
    void selectMask(int index);
    // Removes the selected mask and announces the new list.
    void removeSelected();
    // Adds a mask over the middle of the picture, selects it and announces.
    void addMask();
    // Where the picture is drawn, in the editor's own coordinates.
    QRect pictureArea() const;

    QSize sizeHint() const override { return { 320, 240 }; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }

signals:
    // The user added or removed a mask.
    void masksEdited(const PrivacyMaskList& masks);
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage shown;
    PrivacyMaskList list;
    int selected = -1;
    std::optional<QPoint> dragStart;
    QPoint dragNow;

    QSize pictureSize() const;
    QRectF toWidget(const QRectF& relative) const;
    // The topmost mask under `point`, or -1.
    int maskAt(const QPoint& point) const;
    void paintPicture(QPainter& painter, const QRect& area);
    // Adds `mask` last, selected, and announces the new list.
    void append(const QRectF& mask);
    // Moves (or resizes) the selected mask by whole key steps, within the picture.
    void nudgeSelected(int dx, int dy, bool resize);
};
