/*
 * Applies a dark look to windows, buttons and labels through palettes and style sheets, and fits
 * windows to their layouts. One palette builder serves the application, single windows and link
 * colours. The application-wide step also installs an event filter that grows each window and then
 * orders its tabs whenever it is shown. Button titles are kept as runs in a dynamic property:
 * recolouring reads the runs, changes them and hands them back to the setter, which copies text,
 * font and colour into the button.
 */
#include "ui/WindowLook.h"

#include "ui/ControlPalette.h"
#include "ui/TabOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>

namespace {
constexpr const char* titleProperty = "attributedTitle";

QPalette darkLook(QPalette palette)
{
    // Must come first: the two window roles set below then win over whatever this palette gives
    // them.
    palette = ControlPalette::dark(palette);
    palette.setColor(QPalette::Window, WindowLook::backgroundColor());
    palette.setColor(QPalette::WindowText, Qt::white);
    return palette;
}

// Every window, as it is shown, grows to what its texts need and orders its
// tabs: so do inputs and texts added after its form was built (in code, by
// a translation), in windows of every kind.
class WindowsOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application filter sees the events of every object in the main thread, so the cheap
        // type test comes first; isWidgetType() is what makes the cast below valid.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                WindowLook::growToFit(widget);
                TabOrder::followLayout(widget);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

QColor WindowLook::backgroundColor()
{
    return QColor::fromRgbF(0.1176f, 0.1255f, 0.1412f, 1.0f);
}

void WindowLook::applyBackground(QWidget* window)
{
    window->setPalette(darkLook(window->palette()));
    window->setAutoFillBackground(true);
}

void WindowLook::applyApplicationLook()
{
    // The style that draws every control from the palette, whatever the desktop's theme.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Set after the style, because a style change can bring its own standard palette.
    QApplication::setPalette(darkLook(QApplication::palette()));
    static const char* const installedProperty = "zelvanorWindowsOnShow";
    // The flag keeps a second call from adding another filter, which would fit and order every
    // window twice.
    if (qApp && !qApp->property(installedProperty).toBool()) {
        qApp->installEventFilter(new WindowsOnShow(qApp)); // owned by the application
        qApp->setProperty(installedProperty, true);
    }
}

void WindowLook::makeLink(QAbstractButton* button)
{
    const QColor link = darkLook(button->palette()).color(QPalette::Link);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; text-decoration: underline;"
                                         " border: none; background: transparent; padding: 2px 0; }"
                                         "QAbstractButton:focus { outline: 1px dotted %1; }")
                              .arg(link.name()));
}

void WindowLook::showStatus(QLabel* label, bool on)
{
    label->setProperty("on", on);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(on ? "#3fd94f" : "#a0a4ab"));
}

void WindowLook::growToFit(QWidget* window)
{
    QLayout* layout = window->layout();
    if (!layout)
        return;
    // Texts changed just before may have left the layout out of date; activating it makes the
    // sizes read below current.
    layout->activate();
    // A minimum size given in a form would otherwise let the window shrink
    // below what its layout needs.
    const QSize least = layout->totalMinimumSize();
    // Takes the larger value in each direction: a form minimum of 400x100 and a layout need of
    // 300x180 give 400x180.
    window->setMinimumSize(window->minimumSize().expandedTo(least));
    QSize wanted = window->size().expandedTo(least);
    // Wrapped texts need more height the narrower they are, so the height is asked for only once
    // the final width is known.
    if (layout->hasHeightForWidth())
        wanted.setHeight(std::max(wanted.height(), layout->totalHeightForWidth(wanted.width())));
    if (wanted != window->size())
        window->resize(wanted);
}

void WindowLook::centre(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Uses the size at the time of the call; a later growToFit resizes without centring again.
    window->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->availableGeometry()));
}

AttributedTitle WindowLook::attributedTitle(const QAbstractButton* button)
{
    // A button without the property yields an empty title, which textColor and setTextColor take
    // as "no attributes".
    return button->property(titleProperty).value<AttributedTitle>();
}

void WindowLook::setAttributedTitle(QAbstractButton* button, const AttributedTitle& title)
{
    QString text;
    for (const auto& run : title)
        text += run.text;
    button->setProperty(titleProperty, QVariant::fromValue(title));
    button->setText(text);
    // Only the first run's font and colour reach the button: "Go" in red and "Now" in blue show as
    // "GoNow" in red. An empty title clears the text but leaves font and palette alone.
    if (!title.isEmpty()) {
        button->setFont(title.front().font);
        QPalette palette = button->palette();
        // The fallback comes from the application's palette, not the button's own, which may still
        // hold the colour of an earlier title.
        const QColor color
            = title.front().color.value_or(QApplication::palette(button).color(QPalette::ButtonText));
        palette.setColor(QPalette::ButtonText, color);
        palette.setColor(QPalette::WindowText, color); // check box titles draw in WindowText
        button->setPalette(palette);
    }
}

std::optional<QColor> WindowLook::textColor(const QAbstractButton* button)
{
    const AttributedTitle title = attributedTitle(button);
    if (title.isEmpty())
        return QApplication::palette(button).color(QPalette::ButtonText);
    return title.front().color;
}

void WindowLook::setTextColor(QAbstractButton* button, const QColor& color)
{
    // Once stored, the runs are the source of the text, so later text changes must go through
    // setAttributedTitle or the old text returns here.
    AttributedTitle title = attributedTitle(button);
    // Without this run, storing an empty title would blank the button's text.
    if (title.isEmpty())
        title.append(TitleRun { button->text(), button->font(), std::nullopt });
    for (auto& run : title)
        run.color = color;
    setAttributedTitle(button, title);
}
