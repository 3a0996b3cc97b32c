#include "ui/ApplicationWindows.h"

#include "app/ServiceFactory.h"
#include "app/StationState.h"
#include "app/WindowFactory.h"
#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/portmap/PortMapper.h"
#include "ui/AboutController.h"
#include "ui/CloseToTray.h"
#include "ui/LaunchWindows.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowActions.h"
#include "ui/NATController.h"
#include "ui/PauseControl.h"
#include "ui/PreferencesController.h"
#include "ui/StationTray.h"
#include "ui/StatusPanel.h"
#include "ui/WindowLook.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {
// show() alone can leave an open window behind others, so it is also raised and activated.
void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

ApplicationWindows::ApplicationWindows(const Platform& platform)
    : platform(platform)
    , main(std::make_unique<MainWindow>())
    , status(std::make_unique<StatusPanel>())
    , aboutController(std::make_unique<AboutController>(platform))
    , launch(std::make_unique<LaunchWindows>(platform))
{
    WindowLook::applyApplicationLook();
}

// Members go in reverse order of declaration, so closeToTray and windowActions, which were given
// the main window, are gone before `main`.
ApplicationWindows::~ApplicationWindows() = default;

MainWindowView& ApplicationWindows::mainWindow()
{
    return *main;
}

WindowFactory& ApplicationWindows::launchWindows()
{
    return *launch;
}

void ApplicationWindows::attach(const WindowSetLinks& links)
{
    ServiceFactory& services = links.services;
    PortMapper* mapper = links.portMapper;
    if (links.health)
        status->attachHealth(*links.health, platform.browser, platform.config.logDirectory);
    preferencesController
        = std::make_unique<PreferencesController>(platform, [this] { launch->createAddCameraWizard(); });
    // The mask editor draws on what the main window's preview last got.
    preferencesController->setPreviewSource([this] { return main->form().captureView->image(); });
    natController = std::make_unique<NATController>(
        platform, [&services] { return services.createRemoteCheck(); },
        [mapper] { return mapper ? mapper->externalIPAddress() : QString(); });
    windowActions = std::make_unique<MainWindowActions>(platform, links.state, *main, *this,
        MainWindowActions::Openers {
            [this] { bringToFront(preferencesController->preferencesWindow()); },
            [this] { bringToFront(natController->natWindow()); },
            [this] { launch->createLoginWindow(); },
        });
    status->attachActions(StatusPanel::Actions { [this] { windowActions->openXMPPStatus(); },
        [this] { windowActions->openDirectAccess(); }, [this] { windowActions->openHelp(); } });
    pause = std::make_unique<PauseControl>(platform.bus, links.state.paused, main->form().butPause);
    windowActions->setPresence(links.presence);
    connectControls();
    buildMenus();
    if (links.presence)
        buildTray(*links.presence);
}

void ApplicationWindows::buildTray(StationPresence& presence)
{
    closeToTray = std::make_unique<CloseToTray>(*main->window(), platform.settings, platform.bus,
        [this] { return stationTray && stationTray->icon(); });
    stationTray = std::make_unique<StationTray>(presence,
        StationTray::Actions { [this] { closeToTray->showWindow(); },
            [this] { windowActions->openSettings(); }, [this] { quit(); },
            [this] { platform.bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_SIGN_IN_AGAIN)); } });
    QMenu* menu = stationTray->menu();
    menu->insertAction(menu->actions().value(1), pause->action());
}

// The window may be hidden in the tray, so the run ends here rather than
// with the last window.
void ApplicationWindows::quit()
{
    // Posted before closeAllWindows() sends any window its close event.
    platform.bus.post(QString::fromLatin1(Keys::APPLICATION_WILL_QUIT));
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void ApplicationWindows::connectControls()
{
    Ui::MainWindow& form = main->form();
    QObject::connect(
        form.chkStatus, &QCheckBox::clicked, main.get(), [this] { windowActions->openXMPPStatus(); });
    QObject::connect(
        form.chkDirectStatus, &QCheckBox::clicked, main.get(), [this] { windowActions->openNAT(); });
    QObject::connect(
        form.butStatus, &QPushButton::clicked, main.get(), [this] { windowActions->openStatus(); });
}

void ApplicationWindows::buildMenus()
{
    QMenuBar* bar = main->window()->menuBar();
    QMenu* station = bar->addMenu(QObject::tr("&Station"));
    station->addAction(
        QObject::tr("&Preferences…"), main.get(), [this] { windowActions->openSettings(); },
        QKeySequence(QKeySequence::Preferences).isEmpty() ? QKeySequence(QStringLiteral("Ctrl+,"))
                                                          : QKeySequence(QKeySequence::Preferences));
    station->addAction(
        QObject::tr("&Direct Access…"), main.get(), [this] { windowActions->openDirectAccess(); },
        QKeySequence(QStringLiteral("Ctrl+D")));
    station->addAction(pause->action());
    station->addAction(QObject::tr("Sign &In…"), main.get(), [this] { windowActions->openSignin(); });
    station->addAction(
        QObject::tr("S&tatus"), main.get(), [this] { windowActions->openStatus(); },
        QKeySequence(QStringLiteral("Ctrl+I")));
    station->addAction(
        QObject::tr("&Messenger Status"), main.get(), [this] { windowActions->openXMPPStatus(); });
    station->addSeparator();
    station->addAction(
        QObject::tr("&Quit"), main.get(), [] { QApplication::closeAllWindows(); },
        QKeySequence(QKeySequence::Quit));
    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    help->addAction(
        QObject::tr("&Support Page"), main.get(), [this] { windowActions->openHelp(); },
        QKeySequence(QKeySequence::HelpContents));
    help->addAction(QObject::tr("&About Zelvanor"), main.get(), [this] { aboutController->show(); });
}

void ApplicationWindows::closePreferencesWindow()
{
    // Before attach() there is no such window and the call does nothing.
    if (preferencesController)
        preferencesController->preferencesWindow()->close();
}

void ApplicationWindows::showMainWindow()
{
    if (closeToTray) {
        closeToTray->showWindow();
        return;
    }
    QWidget* window = main->window();
    window->showNormal();
    window->raise();
    window->activateWindow();
}

bool ApplicationWindows::statusPanelVisible() const
{
    return status->isVisible();
}

void ApplicationWindows::showStatusPanel()
{
    status->showBeside(*main->window());
}

void ApplicationWindows::closeStatusPanel()
{
    status->close();
}

// The set comes back unattached: its main and launch windows are usable, but the caller still has
// to run attach().
WindowSetFactory ApplicationWindows::factory()
{
    return [](const Platform& platform) { return std::make_unique<ApplicationWindows>(platform); };
}
