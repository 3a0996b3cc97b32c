// The live camera preview of the main window: shows the latest picture at its
// own size where it fits (else shrunk into its area) with black bars around,
// or a hint while there is none. It
// paints only when it can be seen (not hidden, minimised, unexposed, or on a
// platform without a screen) and no faster than its screen refreshes; a new
// frame repaints the picture's area only, never the bars. Seen again, it
// repaints with the latest picture at once, new frames or not.
// Main thread widget; setImage may be called from any thread. Owned by its window.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>

class QWindow;

class PreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const;
    QSize sizeHint() const override { return { 320, 240 }; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }
    // Whether a new frame would be painted now.
    bool canBeSeen() const;
    // Paint events so far (for tests and benchmarks).
    int paintCount() const { return paints; }

signals:
    // Whether it can be seen changed (it starts unseen): what the camera
    // needs to deliver follows it.
    void seenChanged(bool seen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    mutable QMutex mutex;
    QImage latest;
    // A frame's repaint is on its way to the main thread.
    std::atomic<bool> frameQueued { false };
    // Whether it could be seen when last looked at (shown, hidden, a change
    // of the window's state or exposure, a paint): frames of a preview nobody
    // sees do not even wake the main thread.
    std::atomic<bool> seen { false };
    // The window it is in and that window's surface, whose state changes and
    // exposures it watches.
    QPointer<QWidget> watchedWindow;
    QPointer<QWindow> watchedSurface;
    QElapsedTimer sinceLastPaint;
    QTimer throttle;
    // What the last paint showed: a new frame of another size repaints all.
    QSize paintedSize;
    int paints = 0;

    void frameArrived();
    void watchWindow();
    // Looks whether it can be seen; seen again, it repaints whole.
    void lookAgain();
    void lookAgainSoon();
    // Records whether it can be seen; true when that changed.
    bool setSeen(bool now);
    void repaintPicture();
    QRect pictureArea(const QSize& picture) const;
};
