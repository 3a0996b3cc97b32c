// The live camera preview of the main window: shows the latest picture
// scaled into its area with black bars, or a hint while there is none.
// Main thread widget; setImage may be called from any thread. Owned by its window.
#pragma once

#include <QImage>
#include <QMutex>
#include <QWidget>

class PreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const;
    QSize sizeHint() const override { return { 320, 240 }; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QMutex mutex;
    QImage latest;
};
