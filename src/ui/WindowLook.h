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
class QLabel;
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
// The dark background and, on it, the dark controls.
void applyBackground(QWidget* window);
void centre(QWidget* window);
// One look for everything the application shows, the alerts and sheets that
// no window look reaches included: the dark palette as the application's.
void applyApplicationLook();
// A button that opens a page in the browser looks like a link.
void makeLink(QAbstractButton* button);
// A label that reports a state (not a control the user could change): in
// green when on, grey when off; its "on" property tells which.
void showStatus(QLabel* label, bool on);
// At least as large as its layout needs for every text it holds (wrapped
// texts at the window's width); never smaller than it is.
void growToFit(QWidget* window);

// Nothing when the title's first run has no colour; the control text colour
// when the title carries no attributes at all.
std::optional<QColor> textColor(const QAbstractButton* button);
// Every run takes the colour and keeps its font.
void setTextColor(QAbstractButton* button, const QColor& color);

AttributedTitle attributedTitle(const QAbstractButton* button);
void setAttributedTitle(QAbstractButton* button, const AttributedTitle& title);
} // namespace WindowLook
