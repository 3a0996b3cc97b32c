// The shared window look: the dark background and the title colour of push
// buttons and check boxes. Main thread.
//
// Qt buttons have plain titles, so a title's attributes are kept as runs
// (text, font, optional colour) in a property of the button; the button
// draws in the colour the runs carry.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QAbstractButton;
class QWidget;

struct TitleRun {
    QString text;
    QFont font;
    std::optional<QColor> color;
};
using AttributedTitle = QList<TitleRun>;
Q_DECLARE_METATYPE(AttributedTitle)

namespace WindowLook {
// Red 0.1176, green 0.1255, blue 0.1412: a dark grey.
QColor backgroundColor();
void applyBackground(QWidget* window);
void centre(QWidget* window);

// Nothing when the title's first run has no colour; the control text colour
// when the title carries no attributes at all.
std::optional<QColor> textColor(const QAbstractButton* button);
// Every run takes the colour and keeps its font.
void setTextColor(QAbstractButton* button, const QColor& color);

AttributedTitle attributedTitle(const QAbstractButton* button);
void setAttributedTitle(QAbstractButton* button, const AttributedTitle& title);
} // namespace WindowLook
