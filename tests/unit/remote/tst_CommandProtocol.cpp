#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "remote/CommandHost.h"
#include "remote/CommandProtocol.h"

#include <QtTest>

namespace {
// Records what the protocol does to the controller, in order.
class FakeHost : public CommandHost {
public:
    // Bools are written as 1 or 0, so stopping reads "broadcasting(0)". Setting the online flag
    // and the lamp adds no entry, so tests read those two from their fields.
    QStringList calls;
    bool broadcasting = false;
    bool online = false;
    bool lamp = false;
    // Three cameras make 0 to 2 the valid indexes, and index 0 starts out selected. The rows of
    // changeCamera rely on both values.
    int cameras = 3;
    int selected = 0;
    bool panelVisible = false;
    bool liveStatus = false;

    void setBroadcasting(bool value) override
    {
        broadcasting = value;
        calls << QStringLiteral("broadcasting(%1)").arg(value);
    }
    void setLiveImageStatus(bool value) override
    {
        liveStatus = value;
        calls << QStringLiteral("live(%1)").arg(value);
    }
    int cameraCount() const override { return cameras; }
    int selectedCameraIndex() const override { return selected; }
    void selectCameraIndex(int index) override
    {
        selected = index;
        calls << QStringLiteral("select(%1)").arg(index);
    }
    void setSelectedDevice(int index) override { calls << QStringLiteral("open(%1)").arg(index); }
    void setBroadcastNameLabel(const QString& name) override
    {
        calls << QStringLiteral("label(%1)").arg(name);
    }
    void setOnline(bool value) override { online = value; }
    void setStatusLamp(bool on) override { lamp = on; }
    bool statusPanelVisible() const override { return panelVisible; }
    void showStatusPanel() override
    {
        panelVisible = true;
        calls << QStringLiteral("panel");
    }
    void terminate() override { calls << QStringLiteral("terminate"); }
};

// Member order matters: the protocol is built from the platform and the host, so both come before
// it. Destruction runs backwards, so the protocol goes while the two still exist.
struct Rig {
    TestPlatform test;
    FakeHost host;
    CommandProtocol protocol { test.platform(), host };

    Rig()
    {
        // This runs after the protocol has been constructed, so the tests also depend on the id
        // being read when a message arrives and not once at construction.
        test.settings->setValue(Keys::SETTS_CAM_ID, QStringLiteral("C42"));
        // The alert goes into the same list as the host calls, which lets a test check that it is
        // shown before terminate.
        test.alerts.onShow = [this](const FakeAlerts::Shown&) { host.calls << QStringLiteral("alert"); };
    }
    // As the local server and the XMPP session hand a message on.
    void run(bool http, const QString& text)
    {
        // Posting on the bus, unlike calling the protocol directly, also proves that it is
        // subscribed to the right notification for each channel.
        test.bus.post(QString::fromLatin1(http ? Keys::NOTIF_HTTP_COMMANDS : Keys::NOTIF_XMPP_MSG), text);
    }
    void status(bool available) { test.bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_STAT), available); }
};
} // namespace

class TestCommandProtocol : public QObject {
    Q_OBJECT
    static void addChannels()
    {
        // Shared by the tests that must behave alike on both channels. The column has to exist
        // before the first row is added.
        QTest::addColumn<bool>("http");
        QTest::newRow("xmpp") << false;
        QTest::newRow("http") << true;
    }

private slots:

    void startNeedsTheExactCameraId_data()
    {
        QTest::addColumn<bool>("http");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("starts");
        for (bool http : { false, true }) {
            const char* channel = http ? "http " : "xmpp ";
            QTest::newRow(qPrintable(channel + QString("right id")))
                << http << "startbroadcasting|C42" << true;
            QTest::newRow(qPrintable(channel + QString("other id")))
                << http << "startbroadcasting|C43" << false;
            QTest::newRow(qPrintable(channel + QString("other case")))
                << http << "startbroadcasting|c42" << false;
            QTest::newRow(qPrintable(channel + QString("padded id")))
                << http << "startbroadcasting| C42" << false;
            QTest::newRow(qPrintable(channel + QString("upper word")))
                << http << "STARTBROADCASTING|C42" << false;
            QTest::newRow(qPrintable(channel + QString("no id"))) << http << "startbroadcasting" << false;
        }
    }
    void startNeedsTheExactCameraId()
    {
        QFETCH(bool, http);
        QFETCH(QString, text);
        QFETCH(bool, starts);
        Rig rig;
        rig.run(http, text);
        QCOMPARE(rig.host.broadcasting, starts);
        QCOMPARE(rig.host.liveStatus, starts);
    }
    void noStoredCameraIdMatchesNothing()
    {
        Rig rig;
        rig.test.settings->remove(Keys::SETTS_CAM_ID);
        rig.protocol.receivedXMPPMessage(QStringLiteral("startbroadcasting|"));
        QVERIFY(rig.host.calls.isEmpty());
    }
    void changeSettingsStoresAndRelabels_data() { addChannels(); }
    void changeSettingsStoresAndRelabels()
    {
        QFETCH(bool, http);
        Rig rig;
        rig.run(http, QStringLiteral("changesettings|C42|Garden;1;0;YES"));
        SettingsStore& settings = *rig.test.settings;
        QCOMPARE(settings.text(Keys::SETTS_CAM_NAME), QStringLiteral("Garden"));
        QVERIFY(settings.boolValue(Keys::SETTS_LIVE_LIST));
        QVERIFY(!settings.boolValue(Keys::SETTS_LIVE_THUMB));
        QVERIFY(settings.boolValue(Keys::SETTS_SECURE));
        QCOMPARE(rig.host.calls, QStringList { "label(Garden)" });
    }
    void wordInsideANameActsFirst()
    {
        Rig rig;
        rig.host.broadcasting = true;
        rig.protocol.receivedXMPPMessage(QStringLiteral("changesettings|C42|my stopbroadcasting cam;0;1;0"));
        QCOMPARE(
            rig.host.calls, QStringList({ "broadcasting(0)", "live(0)", "label(my stopbroadcasting cam)" }));
        QCOMPARE(rig.test.settings->text(Keys::SETTS_CAM_NAME), QStringLiteral("my stopbroadcasting cam"));
    }
    void startAndStopLeaveItStopped()
    {
        Rig rig;
        rig.protocol.receivedXMPPMessage(QStringLiteral("stopbroadcasting startbroadcasting|C42"));
        QCOMPARE(rig.host.calls, QStringList({ "broadcasting(1)", "live(1)", "broadcasting(0)", "live(0)" }));
        QVERIFY(!rig.host.liveStatus);
    }
    void changeCamera_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("same index") << "changecamera|C42|0" << QStringList {};
        QTest::newRow("other index") << "changecamera|C42|2" << QStringList { "select(2)", "open(2)" };
        QTest::newRow("leading space") << "changecamera|C42| 1x" << QStringList { "select(1)", "open(1)" };
        QTest::newRow("not a number is 0") << "changecamera|C42|abc" << QStringList {};
        QTest::newRow("past the end") << "changecamera|C42|3" << QStringList {};
        QTest::newRow("negative") << "changecamera|C42|-1" << QStringList {};
        QTest::newRow("no index") << "changecamera|C42" << QStringList {};
        QTest::newRow("other id") << "changecamera|C4|2" << QStringList {};
    }
    void changeCamera()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.protocol.receivedXMPPMessage(text);
        QCOMPARE(rig.host.calls, calls);
    }
    void tooFewFieldsAreIgnoredWithALogLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("chat text")
            << "startbroadcasting please"
            << "MainController: receivedXMPPMessage: ignored a message without a camera id.";
        QTest::newRow("settings without list") << "changesettings|C42"
                                               << "MainController: receivedXMPPMessage: ignored the change "
                                                  "setting command without four settings.";
        QTest::newRow("short list") << "changesettings|C42|Garden;1;0"
                                    << "MainController: receivedXMPPMessage: ignored the change setting "
                                       "command without four settings.";
        QTest::newRow("camera without index") << "changecamera|C42"
                                              << "MainController: receivedXMPPMessage: ignored the change "
                                                 "camera command without a camera index.";
        QTest::newRow("camera out of range") << "changecamera|C42|7"
                                             << "MainController: receivedXMPPMessage: ignored the change "
                                                "camera command: no camera at index 7.";
    }
    void tooFewFieldsAreIgnoredWithALogLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        LogCapture log;
        Rig rig;
        rig.test.settings->setValue(Keys::SETTS_CAM_NAME, QStringLiteral("Before"));
        rig.protocol.receivedXMPPMessage(text);
        QVERIFY(rig.host.calls.isEmpty());
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
        QCOMPARE(rig.test.settings->text(Keys::SETTS_CAM_NAME), QStringLiteral("Before"));
    }
    void httpCommandsAreLoggedEscapedAndCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("a forged line")
            << "x\n[2026-01-01 00:00:00.000] [zelvanor] [error] forged"
            << "MainController: receivedHTTPCommand: cmd = x\\n[2026-01-01 00:00:00.000] [zelvanor] [error] "
               "forged";
        QTest::newRow("NUL") << QString::fromLatin1("stopbroadcasting|C42\0x", 22)
                             << "MainController: receivedHTTPCommand: cmd = stopbroadcasting|C42\\x00x";
        QTest::newRow("100 KB") << "changesettings|C42|" + QString(100 * 1024, QLatin1Char('n'))
                                << "MainController: receivedHTTPCommand: cmd = changesettings|C42|"
                + QString(256 - 19, QLatin1Char('n'))
                + QStringLiteral("...[%1 more characters]").arg(100 * 1024 + 19 - 256);
    }
    void httpCommandsAreLoggedEscapedAndCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        LogCapture log;
        Rig rig;
        rig.run(true, text);
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n').left(2000)));
        QCOMPARE(log.firstUnsafeLine(1000), QString());
    }
    void quitShowsTheAlertThenTerminates_data() { addChannels(); }
    void quitShowsTheAlertThenTerminates()
    {
        QFETCH(bool, http);
        Rig rig;
        rig.run(http,
            QStringLiteral("quitthebroadcasternowplease|C42|changecamera changesettings startbroadcasting"));
        // Start acts before the quit; nothing after it.
        QCOMPARE(rig.host.calls, QStringList({ "broadcasting(1)", "live(1)", "alert", "terminate" }));
        QCOMPARE(rig.test.alerts.shown.size(), size_t(1));
        const auto& alert = rig.test.alerts.shown.front();
        QVERIFY(alert.style == Alerts::Style::Critical);
        QCOMPARE(alert.message, QStringLiteral("Zelvanor"));
        QCOMPARE(alert.informativeText,
            QStringLiteral("Your broadcaster is being shut down. Please contact support - help@site.test"));
    }
    void xmppTracesOnlyWhatItRuns()
    {
        LogCapture log;
        Rig rig;
        rig.protocol.receivedXMPPMessage(QStringLiteral("startbroadcasting|C9"));
        QVERIFY(log.lines().isEmpty());
        rig.protocol.receivedXMPPMessage(
            QStringLiteral("startbroadcasting stopbroadcasting changecamera changesettings|C42|0;a;b;c;d"));
        QCOMPARE(log.lines().mid(0, 4),
            QStringList({ "MainController: receivedXMPPMessage: found the start broadcasting command.",
                "MainController: receivedXMPPMessage: found the stop broadcasting command.",
                "MainController: receivedXMPPMessage: found the change camera command.",
                "MainController: receivedXMPPMessage: found the change setting command." }));
        QCOMPARE(log.flagOf("MainController: receivedXMPPMessage: found the start broadcasting command."),
            Log::Flag::Verbose);
        log.clear();
        rig.protocol.receivedXMPPMessage(QStringLiteral("quitthebroadcasternowplease|C42"));
        QCOMPARE(log.lines(),
            QStringList { "MainController: receivedXMPPMessage: found the quit broadcasting command." });
    }
    void httpTracesEveryWordItFinds()
    {
        LogCapture log;
        Rig rig;
        rig.protocol.receivedHTTPCommand(QStringLiteral("startbroadcasting|C9"));
        QCOMPARE(log.lines(),
            QStringList({ "MainController: receivedHTTPCommand: cmd = startbroadcasting|C9",
                "MainController: receivedHTTPCommand: found the start broadcasting command." }));
        QCOMPARE(log.flagOf("MainController: receivedHTTPCommand: cmd = startbroadcasting|C9"),
            Log::Flag::Verbose);
        QVERIFY(rig.host.calls.isEmpty());
    }
    void statusFollowsTheSession()
    {
        Rig rig;
        rig.status(true);
        QVERIFY(rig.host.online && rig.host.lamp);
        QVERIFY(rig.host.calls.isEmpty());
        rig.status(false);
        QVERIFY(!rig.host.online && !rig.host.lamp);
        QCOMPARE(rig.host.calls, QStringList { "panel" });
        // Already visible: only the flag and the lamp change.
        rig.protocol.receivedXMPPStatus(false);
        QCOMPARE(rig.host.calls.size(), 1);
        // Closed by the user: the next false opens it again.
        rig.host.panelVisible = false;
        rig.protocol.receivedXMPPStatus(false);
        QCOMPARE(rig.host.calls.size(), 2);
    }
    void aDestroyedProtocolHearsNothing()
    {
        TestPlatform test;
        FakeHost host;
        test.settings->setValue(Keys::SETTS_CAM_ID, QStringLiteral("C42"));
        {
            CommandProtocol gone(test.platform(), host);
        }
        test.bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_MSG), QStringLiteral("startbroadcasting|C42"));
        test.bus.post(QString::fromLatin1(Keys::NOTIF_XMPP_STAT), false);
        QVERIFY(host.calls.isEmpty() && !host.broadcasting);
    }
};

// Runs with a core application and no GUI, which is enough because the alerts are fakes too.
QTEST_GUILESS_MAIN(TestCommandProtocol)
#include "tst_CommandProtocol.moc"
