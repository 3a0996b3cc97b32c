// A station's XMPP session over the real stream, with the command protocol
// hearing it on the bus and every availability post recorded.
// For integration tests against a real XMPP server. Main thread; owned by the test.
#pragma once

#include "TestPlatform.h"

#include "platform/Keys.h"
#include "platform/QtScheduler.h"
#include "platform/xmpp/QXmppClientStream.h"
#include "remote/CommandHost.h"
#include "remote/CommandProtocol.h"
#include "remote/Jabber.h"

#include <memory>

// Just enough of the controller to see commands arrive.
class RecordingCommandHost : public CommandHost {
public:
    bool broadcasting = false;
    QString label;
    void setBroadcasting(bool value) override { broadcasting = value; }
    void setLiveImageStatus(bool) override { }
    int cameraCount() const override { return 1; }
    int selectedCameraIndex() const override { return 0; }
    void selectCameraIndex(int) override { }
    void setSelectedDevice(int) override { }
    void setBroadcastNameLabel(const QString& name) override { label = name; }
    void setOnline(bool) override { }
    void setStatusLamp(bool) override { }
    bool statusPanelVisible() const override { return true; }
    void showStatusPanel() override { }
    void terminate() override { }
};

struct JabberTestStation {
    struct Account {
        QString user;
        QString password;
        QString cameraId;
        QString domain;
        int port = 0;
        // Empty: only the system's CAs are trusted.
        QString caFile;
    };

    TestPlatform test;
    // Null when the station runs on the test's timers.
    std::unique_ptr<Scheduler> ownScheduler;
    Scheduler& scheduler;
    RecordingCommandHost host;
    std::unique_ptr<CommandProtocol> protocol;
    std::unique_ptr<Jabber> jabber;
    QList<bool> statuses;
    int observer = 0;

    // On real timers.
    explicit JabberTestStation(const Account& account)
        : JabberTestStation(account, std::make_unique<QtScheduler>(), nullptr)
    {
    }
    // On the test's timers (virtual time, say): `timers` outlives the station.
    JabberTestStation(const Account& account, Scheduler& timers)
        : JabberTestStation(account, nullptr, &timers)
    {
    }
    bool online() const { return !statuses.isEmpty() && statuses.last(); }

private:
    JabberTestStation(const Account& account, std::unique_ptr<Scheduler> own, Scheduler* given)
        : ownScheduler(std::move(own))
        , scheduler(given ? *given : *ownScheduler)
    {
        test.config.xmppPort = account.port;
        test.config.xmppCaFile = account.caFile;
        test.settings->setValue(Keys::SETTS_USERNAME, account.user);
        test.settings->setValue(Keys::SETTS_PASSWORD, account.password);
        test.settings->setValue(Keys::SETTS_CAM_ID, account.cameraId);
        const Platform platform { *test.settings, test.bus, scheduler, test.http, test.alerts, test.browser,
            test.config };
        protocol = std::make_unique<CommandProtocol>(platform, host);
        jabber
            = std::make_unique<Jabber>(platform, std::make_unique<QXmppClientStream>(test.config, scheduler));
        test.bus.addObserver(&observer, Keys::NOTIF_XMPP_STAT,
            [this](const Notification& n) { statuses << n.object.toBool(); });
        ServerDetails details;
        details.xmppDomain = account.domain;
        jabber->setServerDetails(details);
        jabber->startJabber();
    }
};
