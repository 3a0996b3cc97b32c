#include "ui/StationTray.h"

#include "app/StationPresence.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {
// The application icon with a dot in the corner in the state's colour.
QIcon drawPicture(StationTray::State state)
{
    static const QColor colours[] = { QColor(0x2e, 0xa0, 0x43), QColor(0x35, 0x84, 0xe4),
        QColor(0x9a, 0x99, 0x96), QColor(0xe0, 0x1b, 0x24), QColor(0xe5, 0xa5, 0x0a) };
    QPixmap pixmap = QApplication::windowIcon().pixmap(64, 64);
    if (pixmap.isNull()) {
        pixmap = QPixmap(64, 64);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(colours[static_cast<int>(state)]);
    painter.drawEllipse(QRectF(34, 34, 28, 28));
    return QIcon(pixmap);
}
} // namespace

StationTray::StationTray(StationPresence& presence, Actions actions, bool withIcon)
    : presence(presence)
    , actions(std::move(actions))
    , contextMenu(std::make_unique<QMenu>())
{
    auto run = [](const std::function<void()>& action) {
        return [action] {
            if (action)
                action();
        };
    };
    // Owned by the menu; shown only while it is offered.
    signInAgain = contextMenu->addAction(tr("Sign in again"), this, run(this->actions.signInAgain));
    contextMenu->addAction(tr("Show the station window"), this, run(this->actions.showWindow));
    contextMenu->addAction(tr("Preferences…"), this, run(this->actions.preferences));
    contextMenu->addSeparator();
    contextMenu->addAction(tr("Quit"), this, run(this->actions.quit));
    if (withIcon && QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon = std::make_unique<QSystemTrayIcon>();
        trayIcon->setContextMenu(contextMenu.get());
        connect(
            trayIcon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger && this->actions.showWindow)
                    this->actions.showWindow();
            });
    }
    connect(&presence, &StationPresence::changed, this, &StationTray::update);
    update();
    if (trayIcon)
        trayIcon->show();
}

// Members go in reverse order: the tray icon first, then the menu it points to but does not own.
StationTray::~StationTray() = default;

StationTray::State StationTray::stateOf(const StationPresence& presence)
{
    // A fault is told before the owner's own choice; paused, the camera is
    // closed on purpose, so it is not told as unavailable.
    if (!presence.online())
        return State::Offline;
    if (presence.paused())
        return State::Paused;
    if (!presence.cameraAvailable())
        return State::CameraUnavailable;
    return presence.broadcasting() ? State::Broadcasting : State::Online;
}

QString StationTray::toolTip() const
{
    switch (current) {
    case State::Broadcasting:
        return tr("Zelvanor: online and broadcasting");
    case State::Online:
        return tr("Zelvanor: online");
    case State::Offline:
        return tr("Zelvanor: offline");
    case State::CameraUnavailable:
        return tr("Zelvanor: camera unavailable");
    case State::Paused:
        return tr("Zelvanor: paused, no picture leaves");
    }
    return {};
}

QIcon StationTray::picture() const
{
    return drawPicture(current);
}

void StationTray::update()
{
    current = stateOf(presence);
    signInAgain->setVisible(presence.signInOffered());
    if (!trayIcon)
        return;
    trayIcon->setToolTip(toolTip());
    trayIcon->setIcon(picture());
}
