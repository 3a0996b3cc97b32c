#include "ui/WindowLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {
constexpr const char* titleProperty = "attributedTitle";
}

QColor WindowLook::backgroundColor()
{
    return QColor::fromRgbF(0.1176f, 0.1255f, 0.1412f, 1.0f);
}

void WindowLook::applyBackground(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, backgroundColor());
    palette.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void WindowLook::centre(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->availableGeometry()));
}

AttributedTitle WindowLook::attributedTitle(const QAbstractButton* button)
{
    return button->property(titleProperty).value<AttributedTitle>();
}

void WindowLook::setAttributedTitle(QAbstractButton* button, const AttributedTitle& title)
{
    QString text;
    for (const auto& run : title)
        text += run.text;
    button->setProperty(titleProperty, QVariant::fromValue(title));
    button->setText(text);
    if (!title.isEmpty()) {
        button->setFont(title.front().font);
        QPalette palette = button->palette();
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
    AttributedTitle title = attributedTitle(button);
    if (title.isEmpty())
        title.append(TitleRun { button->text(), button->font(), std::nullopt });
    for (auto& run : title)
        run.color = color;
    setAttributedTitle(button, title);
}
