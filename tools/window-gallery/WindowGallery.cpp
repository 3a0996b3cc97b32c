// Shows the program's windows with sample content (see GalleryWindows) until
// it is closed or killed, or, with --shots DIR, writes each window alone to
// DIR/NAME.png (and the other pages of a window's stack to
// DIR/NAME-PAGE.png) and exits. --language de|pseudo|en chooses the texts (the
// user's locale by default; pseudo makes every text longer, with accents).
#include "GalleryWindows.h"

#include "platform/Browser.h"
#include "platform/Configuration.h"
#include "platform/NotificationBus.h"
#include "platform/Platform.h"
#include "platform/QtAlerts.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/http/StationHttpClient.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {
bool writeShot(QWidget* window, const QString& file)
{
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "window-gallery: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

int writeShots(GalleryWindows& gallery, const QString& directory)
{
    if (!QDir().mkpath(directory)) {
        std::fprintf(stderr, "window-gallery: cannot create %s\n", qPrintable(directory));
        return 1;
    }
    for (const GalleryWindows::Window& window : gallery.windows()) {
        // Alone on the screen, so that no other window shows in its shot.
        for (const GalleryWindows::Window& other : gallery.windows())
            other.widget->hide();
        window.widget->show();
        QApplication::processEvents();
        if (!writeShot(window.widget, QDir(directory).filePath(window.name + QStringLiteral(".png"))))
            return 1;
        // The other pages of its stack (the preferences' cameras, a wizard's steps), each a shot too.
        if (auto* stack = window.widget->findChild<QStackedWidget*>()) {
            const int shown = stack->currentIndex();
            for (int page = 0; page < stack->count(); ++page) {
                if (page == shown)
                    continue;
                stack->setCurrentIndex(page);
                QApplication::processEvents();
                const QString name
                    = QStringLiteral("%1-%2.png").arg(window.name, stack->widget(page)->objectName());
                if (!writeShot(window.widget, QDir(directory).filePath(name)))
                    return 1;
            }
            stack->setCurrentIndex(shown);
        }
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        { QStringLiteral("language"), QStringLiteral("de, pseudo or en"), QStringLiteral("NAME") });
    parser.addOption({ QStringLiteral("shots"), QStringLiteral("write each window to DIR/NAME.png"),
        QStringLiteral("DIR") });
    parser.addHelpOption();
    parser.process(application);
    if (!GalleryWindows::installLanguage(parser.value(QStringLiteral("language")))) {
        std::fprintf(stderr, "window-gallery: no translation named %s\n",
            qPrintable(parser.value(QStringLiteral("language"))));
        return 2;
    }
    // The real parts, on a throw-away settings file; the cameras are the test pattern.
    QTemporaryDir directory;
    SettingsStore settings(directory.filePath(QStringLiteral("Zelvanor.conf")));
    NotificationBus bus;
    QtScheduler scheduler;
    StationHttpClient http;
    QtAlerts alerts;
    DesktopBrowser browser;
    Configuration config;
    const Platform platform { settings, bus, scheduler, http, alerts, browser, config };
    GstCaptureDevices cameras(bus, true);
    GalleryWindows gallery(platform, cameras);
    if (parser.isSet(QStringLiteral("shots")))
        return writeShots(gallery, parser.value(QStringLiteral("shots")));
    gallery.showAll();
    return application.exec();
}
