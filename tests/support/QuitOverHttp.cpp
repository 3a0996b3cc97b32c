/*
 * Launches the whole application and sends its local server a quit request from a client that
 * hangs up early. The settings are seeded first; then the event loop inside application.run()
 * drives the rest, with a 10 ms timer calling Steps::act(). That waits for the server's start in
 * the log, sends the request, drops the connection once an alert is up and presses OK once the
 * server has let the connection go. The returned run holds what was seen.
 */
#include "QuitOverHttp.h"

#include "LogCapture.h"
#include "RawHttpClient.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainController.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"
#include "remote/DirectAccess.h"
#include "remote/MyHTTPServer.h"
#include "ui/ApplicationWindows.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {
const QString cameraId = QStringLiteral("cam-quit");

// A loopback port nobody listens on: the station's requests to the service
// are refused at once and never leave the machine.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

quint16 serverPort(const LogCapture& log)
{
    static const QRegularExpression started(
        QStringLiteral("^MainController: startHTTPServer: server started on http://.*:(\\d+)/$"));
    for (const QString& line : log.lines()) {
        const auto match = started.match(line);
        if (match.hasMatch())
            return static_cast<quint16>(match.captured(1).toUInt());
    }
    return 0;
}

// Gives -1 when there is no controller or server, so that act() does not take a missing server for
// a dropped connection.
int openConnections(const Application& application)
{
    MainController* controller = application.mainController();
    MyHTTPServer* server = controller ? controller->directAccess().localServer().httpServer() : nullptr;
    return server ? server->embeddedServer().connectionCount() : -1;
}

// The steps of the client and of the user, one per poll.
class Steps {
public:
    Steps(const Application& application, const LogCapture& log, QuitOverHttpRun& run)
        : application(application)
        , log(log)
        , run(run)
    {
    }

    void act()
    {
        if (!client) {
            sendQuit();
            return;
        }
        if (pressed)
            return;
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Hangs up only once the alert is open, then returns to let the server notice; a later
        // poll that counts 0 connections shows that it did.
        if (alert && !run.alertShown) {
            run.alertShown = true;
            client->socket.abort();
            return;
        }
        if (alert && openConnections(application) == 0) {
            // Set now and not at the click, or the polls of the next 100 ms would each schedule
            // another one.
            pressed = true;
            run.droppedDuringAlert = true;
            // A moment for whatever the drop left to run, then "OK" as a user presses it.
            QPointer<QMessageBox> box(alert);
            QTimer::singleShot(100, alert, [box] {
                if (box)
                    box->button(QMessageBox::Ok)->click();
            });
        }
    }

private:
    const Application& application;
    const LogCapture& log;
    QuitOverHttpRun& run;
    std::unique_ptr<RawHttpClient> client;
    bool pressed = false;

    void sendQuit()
    {
        const quint16 port = serverPort(log);
        // The server has not logged its start yet; the client stays unset, so the next poll tries
        // again.
        if (port == 0)
            return;
        client = std::make_unique<RawHttpClient>(port);
        client->send("GET /command.cgi?quitthebroadcasternowplease%7C" + cameraId.toLatin1()
            + " HTTP/1.1\r\nHost: station\r\n\r\n");
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            // No alert will wait: the client gives up as soon as its request is out.
            QObject::connect(&client->socket, &QTcpSocket::bytesWritten, &client->socket,
                [socket = &client->socket] { socket->abort(); });
        }
    }
};
} // namespace

QuitOverHttpRun quitOverHttpWhileTheClientGivesUp()
{
    QuitOverHttpRun run;
    QTemporaryDir directory;
    const QString settingsFile = directory.filePath(QStringLiteral("Zelvanor.conf"));
    {
        // Signed in before: the launch starts the local server without a sign-in window.
        SettingsStore seed(settingsFile);
        seed.setBool(QString::fromLatin1(Keys::SETTS_VERIFIED), true);
        seed.setBool(QString::fromLatin1(Keys::SETTS_FIRST_RUN), false);
        seed.setValue(QString::fromLatin1(Keys::SETTS_CAM_ID), cameraId);
        // The settings must be on disk before the application opens the same file.
        if (!seed.flush())
            return run;
    }
    LogCapture log;
    CommandLineOptions options;
    options.settingsFile = settingsFile;
    options.logDirectory = directory.filePath(QStringLiteral("logs"));
    options.portMapping = false;
    options.configuration.insert(
        QStringLiteral("serviceHost"), QStringLiteral("127.0.0.1:%1").arg(closedPort()));
    {
        // Declared before the steps and timers, so it is destroyed after them and no poll can look
        // at a dead application.
        Application application(options, ApplicationWindows::factory());
        Steps steps(application, log, run);
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&steps] { steps.act(); });
        poll.start();
        QTimer bound;
        bound.setSingleShot(true);
        // run() blocks until the application ends, so a quit that has no effect is cut short here
        // after 30 s.
        QObject::connect(&bound, &QTimer::timeout, &bound, [] { std::raise(SIGTERM); });
        bound.start(30000);
        run.exitStatus = application.run();
    }
    // Read after the application is destroyed, so lines logged while it closes are included.
    run.log = log.lines();
    return run;
}
