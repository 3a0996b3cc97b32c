// The port mapper over NAT-PMP (libnatpmp) and UPnP IGD (miniupnpc). Its API
// and events belong to the main thread; the router exchanges run on a worker
// thread of its own, which keeps its state alive for as long as it runs.
// One per process, owned by the application.
#pragma once

#include "platform/portmap/PortMapper.h"
#include "platform/portmap/PortMapperEngine.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RouterPortMapper : public PortMapper {
public:
    using ProtocolList = std::vector<std::unique_ptr<RouterProtocol>>;
    struct Options {
        // Asked for each forward; renewed at half of what the router grants.
        std::chrono::seconds leaseLifetime { 3600 };
        // How often the worker looks whether the network changed.
        std::chrono::seconds recheckInterval { 30 };
        // Changes when the network changes; called on the worker thread.
        std::function<QString()> networkSignature;
    };
    // NAT-PMP first, then UPnP.
    static ProtocolList defaultProtocols();
    static Options defaultOptions();

    explicit RouterPortMapper(
        ProtocolList protocols = defaultProtocols(), Options options = defaultOptions());
    ~RouterPortMapper() override;
    RouterPortMapper(const RouterPortMapper&) = delete;
    RouterPortMapper& operator=(const RouterPortMapper&) = delete;

    void setEvents(Events events) override;
    // Starts the worker, which finds the router and its external address.
    // Does nothing once the mapper has been stopped.
    void start() override;
    // Waits for the withdrawal of the forwards, but no longer than
    // `stopWait`: a router that does not answer (a discovery takes seconds)
    // must not hold up the end of the program. The worker then finishes alone,
    // without another event.
    void stopAndWait() override;
    static constexpr std::chrono::milliseconds stopWait { 300 };
    bool isRunning() const override;
    PortMapping* addTcpMapping(int localPort, int desiredExternalPort) override;
    void removeMapping(PortMapping* mapping) override;
    QString externalIPAddress() const override;
    QString localIPAddress() const override;
    bool mapsPorts() const override { return knowsProtocols; }

private:
    class Mapping;
    struct Command {
        enum class Kind { Start, Add, Remove } kind;
        int id = 0;
        int localPort = 0;
        int externalPort = 0;
    };

    const bool knowsProtocols;
    // Main thread.
    QObject mainThread;
    Events events;
    std::vector<std::unique_ptr<Mapping>> mappings;
    QString external;
    QString local;
    int nextId = 1;
    bool running = false;
    bool stopped = false;

    // The worker's side, guarded by its mutex where the two threads meet.
    struct Worker;
    std::shared_ptr<Worker> shared;
    std::thread worker;

    void enqueue(Command command);
    // Worker thread: `owner` is reached only while `state` is not abandoned, under its lock.
    static void run(RouterPortMapper* owner, const std::shared_ptr<Worker>& state);
    static void work(RouterPortMapper* owner, Worker& state, const std::vector<Command>& batch,
        QString& signature, std::chrono::steady_clock::time_point& nextRecheck);
    static void announceStart(RouterPortMapper* owner, Worker& state);
    static void announceFinish(RouterPortMapper* owner, Worker& state, PortMapperEngine::Report report);
    void apply(const PortMapperEngine::Report& report, bool announce);
    Mapping* find(int id) const;
};
