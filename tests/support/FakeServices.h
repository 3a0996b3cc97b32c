// Fake service objects and the factory that makes them. Every call lands in
// one shared journal ("Heartbeat.sendHeartbeat", ...) so tests can check order.
#pragma once

#include "app/ServiceFactory.h"

#include <QStringList>

#include <functional>
#include <memory>

// Replaces the station's services with fakes that note their calls and keep the values they are
// given. The factory holds the one journal and hands each fake a reference to it, so entries from
// different services stand in the order they were made. The factory must therefore outlive the
// fakes it creates. Queries are answered from plain fields that a test can also set. Handlers are
// stored but not called here; the test invokes them to play a service's answer.
struct ServiceJournal {
    QStringList calls;
    // Matches whole entries: "Heartbeat.setStopHB" does not count "Heartbeat.setStopHB(1)".
    int count(const QString& call) const { return calls.count(call); }
    void clear() { calls.clear(); }
};

class FakeGetServers : public GetServersApi {
public:
    explicit FakeGetServers(ServiceJournal& journal)
        : journal(journal)
    {
    }
    void getServers() override { journal.calls << QStringLiteral("GetServers.getServers"); }
    ServiceJournal& journal;
};

class FakeHeartbeat : public HeartbeatApi {
public:
    explicit FakeHeartbeat(ServiceJournal& journal)
        : journal(journal)
    {
    }
    void setServerDetails(const ServerDetails& value) override
    {
        details = value;
        journal.calls << QStringLiteral("Heartbeat.setServerDetails");
    }
    void setCameraData(const CameraData* value) override
    {
        // Keeps the pointer, not a copy, so the caller's data must still exist when a test looks
        // through it.
        cameraData = value;
        journal.calls << QStringLiteral("Heartbeat.setCameraData");
    }
    void sendHeartbeat() override
    {
        // Stays set after the call, so chainPending() reports a chain under way. A second call
        // leaves it true but adds another journal entry.
        pending = true;
        journal.calls << QStringLiteral("Heartbeat.sendHeartbeat");
    }
    void setStopHB(bool value) override
    {
        stop = value;
        // The flag is part of the entry, as 1 or 0, so a test can tell stopping from resuming by
        // the text alone.
        journal.calls << QStringLiteral("Heartbeat.setStopHB(%1)").arg(value ? 1 : 0);
    }
    bool stopHB() const override { return stop; }
    bool chainPending() const override { return pending; }
    void saveSettingsHeartbeat() override
    {
        journal.calls << QStringLiteral("Heartbeat.saveSettingsHeartbeat");
    }
    void setAnsweredHandler(std::function<void(int)> handler) override
    {
        // Leaves no journal entry, so registering a handler does not disturb checks on the order
        // of calls.
        answeredHandler = std::move(handler);
    }

    ServiceJournal& journal;
    ServerDetails details;
    const CameraData* cameraData = nullptr;
    std::function<void(int)> answeredHandler;
    bool stop = false;
    bool pending = false; // tests clear it to end the chain
};

class FakeLiveImage : public LiveImageApi {
public:
    explicit FakeLiveImage(ServiceJournal& journal)
        : journal(journal)
    {
    }
    void setServerDetails(const ServerDetails& value) override
    {
        details = value;
        journal.calls << QStringLiteral("LiveImage.setServerDetails");
    }
    // Only noted: broadcasting() changes through setStatus(), not by starting the reflector.
    void startReflector() override { journal.calls << QStringLiteral("LiveImage.startReflector"); }
    void setStatus(bool value) override
    {
        status = value;
        journal.calls << QStringLiteral("LiveImage.setStatus(%1)").arg(value ? 1 : 0);
    }
    bool broadcasting() const override { return status; }
    // setStatus() does not call this handler; a test that wants the live change reported calls
    // liveHandler itself.
    void setLiveHandler(std::function<void(bool)> handler) override { liveHandler = std::move(handler); }

    ServiceJournal& journal;
    ServerDetails details;
    bool status = false;
    // The frame source the controller handed it.
    FrameSource* frames = nullptr;
    std::function<void(bool)> liveHandler;
};

class FakeArchive : public ArchiveApi {
public:
    explicit FakeArchive(ServiceJournal& journal)
        : journal(journal)
    {
    }
    void setServerDetails(const ServerDetails& value) override
    {
        details = value;
        journal.calls << QStringLiteral("Archive.setServerDetails");
    }
    void initArchive() override { journal.calls << QStringLiteral("Archive.initArchive"); }
    void startArchive() override
    {
        // Start and stop drive what broadcasting() returns. initArchive() leaves it alone, so an
        // initialised archive that was not started still reports false.
        running = true;
        journal.calls << QStringLiteral("Archive.startArchive");
    }
    void stopArchive() override
    {
        running = false;
        journal.calls << QStringLiteral("Archive.stopArchive");
    }
    bool broadcasting() const override { return running; }

    ServiceJournal& journal;
    ServerDetails details;
    bool running = false;
    // The frame source the controller handed it.
    FrameSource* frames = nullptr;
};

class FakeRemoteCheck : public RemoteCheckApi {
public:
    explicit FakeRemoteCheck(ServiceJournal& journal)
        : journal(journal)
    {
    }
    // Notes the request and reports no result.
    void checkRemoteConn() override { journal.calls << QStringLiteral("RemoteCheck.checkRemoteConn"); }
    ServiceJournal& journal;
};

class FakeJabber : public JabberApi {
public:
    explicit FakeJabber(ServiceJournal& journal)
        : journal(journal)
    {
    }
    void setServerDetails(const ServerDetails& value) override
    {
        details = value;
        journal.calls << QStringLiteral("Jabber.setServerDetails");
    }
    void startJabber() override { journal.calls << QStringLiteral("Jabber.startJabber"); }
    // Going online or offline keeps no state; the journal is the one place where a test can see
    // which came last.
    void goOnline() override { journal.calls << QStringLiteral("Jabber.goOnline"); }
    void goOffline() override { journal.calls << QStringLiteral("Jabber.goOffline"); }
    ServiceJournal& journal;
    ServerDetails details;
};

// Keeps a pointer to the last object of each kind it made (owned by the caller).
class FakeServiceFactory : public ServiceFactory {
public:
    ServiceJournal journal;
    // These pointers are null until the matching create call, and a second call of the same kind
    // replaces the earlier pointer. They do not keep the object alive, so a test must not use one
    // after the caller has destroyed the service.
    FakeGetServers* lastGetServers = nullptr;
    FakeHeartbeat* lastHeartbeat = nullptr;
    FakeLiveImage* lastLiveImage = nullptr;
    FakeArchive* lastArchive = nullptr;
    FakeRemoteCheck* lastRemoteCheck = nullptr;
    FakeJabber* lastJabber = nullptr;
    // Makes the live-image client instead of a fake when set (a real one).
    std::function<std::unique_ptr<LiveImageApi>(FrameSource&)> liveImageMaker;

    std::unique_ptr<GetServersApi> createGetServers() override { return make(lastGetServers, "GetServers"); }
    std::unique_ptr<HeartbeatApi> createHeartbeat() override { return make(lastHeartbeat, "Heartbeat"); }
    std::unique_ptr<LiveImageApi> createLiveImage(FrameSource& frames) override
    {
        // This path skips make(): there is no "create LiveImage" entry, and lastLiveImage keeps
        // its earlier value, null if no fake was made before.
        if (liveImageMaker)
            return liveImageMaker(frames);
        auto made = make(lastLiveImage, "LiveImage");
        // make() passes only the journal to the constructor, so the frame source is set
        // afterwards. It is the address of the caller's object, which must outlive its use through
        // the fake.
        made->frames = &frames;
        return made;
    }
    std::unique_ptr<ArchiveApi> createArchive(FrameSource& frames) override
    {
        auto made = make(lastArchive, "Archive");
        made->frames = &frames;
        return made;
    }
    std::unique_ptr<RemoteCheckApi> createRemoteCheck() override
    {
        return make(lastRemoteCheck, "RemoteCheck");
    }
    std::unique_ptr<JabberApi> createJabber() override { return make(lastJabber, "Jabber"); }

private:
    // T follows from the pointer passed in: make(lastJabber, "Jabber") builds a FakeJabber, and
    // the result converts to the interface type on return. `kind` serves only the journal text.
    template <typename T> std::unique_ptr<T> make(T*& last, const char* kind)
    {
        // Written before the object exists, so "create Heartbeat" precedes whatever the new fake
        // logs.
        journal.calls << QStringLiteral("create %1").arg(QLatin1String(kind));
        auto made = std::make_unique<T>(journal);
        // Taken while `made` still owns the object, since returning it gives ownership to the
        // caller.
        last = made.get();
        return made;
    }
};
