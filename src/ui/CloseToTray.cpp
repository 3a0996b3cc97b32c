#include "ui/CloseToTray.h"

#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

CloseToTray::CloseToTray(
    QWidget& window, SettingsStore& settings, NotificationBus& bus, std::function<bool()> trayAvailable)
    : window(window)
    , settings(settings)
    , bus(bus)
    , trayAvailable(std::move(trayAvailable))
{
    // A hidden window is not among those closing all windows reaches, yet
    // its close is what saves the camera list on the way out.
    bus.addObserver(this, Keys::APPLICATION_WILL_QUIT, [this](const Notification&) {
        quitting = true;
        if (!this->window.isVisible())
            this->window.close();
    });
    window.installEventFilter(this);
}

CloseToTray::~CloseToTray()
{
    window.removeEventFilter(this);
    bus.removeObserver(this);
}

void CloseToTray::showWindow()
{
    QApplication::setQuitOnLastWindowClosed(true);
    window.show();
    window.raise();
    window.activateWindow();
}

bool CloseToTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window || event->type() != QEvent::Close || quitting)
        return QObject::eventFilter(watched, event);
    if (!settings.boolValue(Keys::SETTS_KEEP_IN_TRAY) || !trayAvailable || !trayAvailable())
        return QObject::eventFilter(watched, event);
    // Nothing but the tray can bring the window back, so closing another
    // window must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    static_cast<QCloseEvent*>(event)->ignore();
    window.hide();
    return true;
}
