// Renders the timestamp band: a transparent bitmap the size of the preview
// rectangle with a dark band across its top 20 rows and the text in white.
// One renderer per consumer path; it must never be used by two threads at once.
// Owned by its path's stamp operation.
#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QStaticText>
#include <QString>

class TimeStampImage {
public:
    static constexpr int bandHeight = 20;
    static constexpr int textX = 5;
    // Distance of the baseline below the top edge.
    static constexpr int baselineFromTop = 14;
    static constexpr int maxCharacters = 99;

    explicit TimeStampImage(const QRectF& targetRect);

    // The stamp for `text`, or a null image when the rectangle is empty.
    QImage getImageForTime(const QString& text);
    QRectF targetRect() const { return rect; }
    // Where the last stamp may hold anything but transparent pixels: the band,
    // and any glyph that reaches below it.
    QRect paintedArea() const { return textArea; }

    // The part of `text` that is drawn: at most 99 characters, never
    // splitting a surrogate pair. Characters outside Latin-1 are kept.
    static QString drawnText(const QString& text);

private:
    QRectF rect;
    QFont font;
    QImage bitmapImage;
    // The bitmap of the last call, drawn over again once its caller has let
    // go of it: a fresh 300 KB image a frame costs more than the drawing.
    QImage canvas;
    // The text laid out once while it stays the same (it changes once a second).
    QString layoutText;
    bool laidOut = false;
    QStaticText layout;
    QRect textArea;

    void renderText(const QString& text);
    bool prepareCanvas(int width, int height);
    void layOut(const QString& text);
};
