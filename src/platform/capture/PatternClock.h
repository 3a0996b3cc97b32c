// The time of day on the built-in test pattern, so a picture that moves on
// is told from one that stands still. The text and its shade are drawn into
// a small bitmap when the second changes, then laid over each frame's top
// right corner: a few rows of blending a frame, the text laid out once a
// second with the glyphs the toolkit keeps. Called on the streaming thread.
#pragma once

#include <QImage>
#include <QString>

#include <ctime>

class PatternClock {
public:
    // Draws the time of day `now` (the local time) over `pixels`, 32-bit BGRA
    // rows of `stride` bytes; a picture too small for it is left as it is.
    void drawOn(unsigned char* pixels, int width, int height, int stride, std::time_t now);
    // What it drew last, "HH:MM:SS"; empty before the first frame.
    QString shownText() const { return text; }

    // The room left between the text and the picture's top and right edges.
    static constexpr int margin = 25;

private:
    void render(std::time_t now);

    QImage band; // premultiplied: the shade and the text on it
    QString text;
    std::time_t shown = -1;
    std::time_t zoneRead = 0;
};
