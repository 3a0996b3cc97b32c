#include "ui/PauseControl.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"

#include <QAction>
#include <QPushButton>
#include <QVariantMap>

PauseControl::PauseControl(NotificationBus& bus, bool paused, QPushButton* button)
    : bus(bus)
    , button(button)
    , toggle(std::make_unique<QAction>())
{
    toggle->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    toggle->setShortcutContext(Qt::ApplicationShortcut);
    // The action follows the switch, not the click: a click only asks.
    connect(toggle.get(), &QAction::triggered, this,
        [this] { this->bus.post(QString::fromLatin1(Keys::PAUSE_WAS_ASKED), !shown); });
    if (button)
        connect(button, &QPushButton::clicked, this, [this] { toggle->trigger(); });
    bus.addObserver(
        this, QString::fromLatin1(Keys::PAUSE_DID_CHANGE), [this](const Notification& notification) {
            show(notification.object.toMap().value(QStringLiteral("paused")).toBool());
        });
    show(paused);
}

PauseControl::~PauseControl()
{
    bus.removeObserver(this);
}

void PauseControl::show(bool paused)
{
    shown = paused;
    toggle->setText(paused ? tr("&Resume Broadcasting") : tr("&Pause Broadcasting"));
    toggle->setToolTip(paused ? tr("The camera is closed and no picture leaves; click to broadcast again")
                              : tr("Close the camera and let no picture leave until resumed"));
    if (!button)
        return;
    button->setText(paused ? tr("Resume") : tr("Pause"));
    button->setToolTip(toggle->toolTip()
        + QStringLiteral(" (%1)").arg(toggle->shortcut().toString(QKeySequence::NativeText)));
    button->setAccessibleName(paused ? tr("Resume broadcasting") : tr("Pause broadcasting"));
}
