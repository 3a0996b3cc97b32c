#include "platform/portmap/RouterPortMapper.h"

#include "platform/portmap/DefaultRoute.h"
#include "platform/portmap/NatPmpClient.h"
#include "platform/portmap/UpnpIgdClient.h"

#include <algorithm>
#include <utility>

using Clock = std::chrono::steady_clock;

class RouterPortMapper::Mapping : public PortMapping {
public:
    Mapping(int id, int localPort, int externalPort)
        : id(id)
        , local(localPort)
        , external(externalPort)
    {
    }
    Status status() const override { return state; }
    int localPort() const override { return local; }
    int externalPort() const override { return external; }

    const int id;
    const int local;
    int external;
    Status state = Status::Trying;
};

RouterPortMapper::ProtocolList RouterPortMapper::defaultProtocols()
{
    ProtocolList protocols;
    protocols.push_back(std::make_unique<NatPmpClient>());
    protocols.push_back(std::make_unique<UpnpIgdClient>());
    return protocols;
}

RouterPortMapper::Options RouterPortMapper::defaultOptions()
{
    Options options;
    options.networkSignature = &DefaultRoute::networkSignature;
    return options;
}

RouterPortMapper::RouterPortMapper(ProtocolList protocols, Options options)
    : knowsProtocols(!protocols.empty())
    , options(std::move(options))
    , engine(std::make_unique<PortMapperEngine>(std::move(protocols), this->options.leaseLifetime))
{
    if (!this->options.networkSignature)
        this->options.networkSignature = [] { return QString(); };
}

RouterPortMapper::~RouterPortMapper()
{
    stopAndWait();
}

void RouterPortMapper::setEvents(Events newEvents)
{
    events = std::move(newEvents);
}

void RouterPortMapper::start()
{
    if (running || stopped)
        return;
    running = true;
    enqueue(Command { Command::Kind::Start });
    worker = std::thread([this] { run(); });
}

void RouterPortMapper::stopAndWait()
{
    if (worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
        // Events still queued for the main thread are dropped from here on.
        stopped = true;
        apply(finalReport, false);
    }
    stopped = true;
    running = false;
}

bool RouterPortMapper::isRunning() const
{
    return running;
}

PortMapping* RouterPortMapper::addTcpMapping(int localPort, int desiredExternalPort)
{
    const int id = nextId++;
    mappings.push_back(std::make_unique<Mapping>(id, localPort, desiredExternalPort));
    if (!stopped)
        enqueue(Command { Command::Kind::Add, id, localPort, desiredExternalPort });
    else
        mappings.back()->state = PortMapping::Status::Unmapped;
    return mappings.back().get();
}

void RouterPortMapper::removeMapping(PortMapping* mapping)
{
    const auto owned = std::find_if(mappings.begin(), mappings.end(),
        [mapping](const auto& candidate) { return candidate.get() == mapping; });
    if (owned == mappings.end() || stopped)
        return;
    enqueue(Command { Command::Kind::Remove, (*owned)->id });
}

QString RouterPortMapper::externalIPAddress() const
{
    return external;
}

QString RouterPortMapper::localIPAddress() const
{
    return local;
}

void RouterPortMapper::enqueue(Command command)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        commands.push_back(command);
    }
    wake.notify_all();
}

void RouterPortMapper::run()
{
    QString signature = options.networkSignature();
    auto nextRecheck = Clock::now() + options.recheckInterval;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        auto wakeAt = nextRecheck;
        if (const auto renewal = engine->nextRenewal())
            wakeAt = std::min(wakeAt, *renewal);
        wake.wait_until(lock, wakeAt, [this] { return stopping || !commands.empty(); });
        if (stopping)
            break;
        const std::vector<Command> batch = std::exchange(commands, {});
        lock.unlock();
        work(batch, signature, nextRecheck);
        lock.lock();
    }
    lock.unlock();
    finalReport = engine->withdrawAll();
}

void RouterPortMapper::work(
    const std::vector<Command>& batch, QString& signature, Clock::time_point& nextRecheck)
{
    bool rediscover = false;
    for (const auto& command : batch) {
        if (command.kind == Command::Kind::Start)
            rediscover = true;
        else if (command.kind == Command::Kind::Add)
            engine->want(command.id, command.localPort, command.externalPort);
        else
            engine->unwant(command.id);
    }
    const auto now = Clock::now();
    if (now >= nextRecheck) {
        nextRecheck = now + options.recheckInterval;
        const QString current = options.networkSignature();
        if (current != signature) {
            signature = current;
            rediscover = true;
        }
    }
    // A forward the router no longer renews may be made another way.
    if (!engine->renewDue(now))
        rediscover = true;
    if (!rediscover && batch.empty())
        return;
    announceStart();
    announceFinish(rediscover ? engine->discoverAndMap(now) : engine->sync(now));
}

void RouterPortMapper::announceStart()
{
    QMetaObject::invokeMethod(
        &mainThread,
        [this] {
            if (!stopped && events.didStartWork)
                events.didStartWork();
        },
        Qt::QueuedConnection);
}

void RouterPortMapper::announceFinish(PortMapperEngine::Report report)
{
    QMetaObject::invokeMethod(
        &mainThread,
        [this, report = std::move(report)] {
            if (stopped)
                return;
            apply(report, true);
            if (!stopped && events.didFinishWork)
                events.didFinishWork();
        },
        Qt::QueuedConnection);
}

void RouterPortMapper::apply(const PortMapperEngine::Report& report, bool announce)
{
    external = report.externalAddress;
    local = report.localAddress;
    for (const auto& update : report.updates) {
        // Looked up each time: a handler may add mappings.
        Mapping* mapping = find(update.id);
        if (!mapping)
            continue;
        mapping->state = update.status;
        mapping->external = update.externalPort;
        if (announce && !stopped && events.mappingDidChange)
            events.mappingDidChange(*mapping);
    }
}

RouterPortMapper::Mapping* RouterPortMapper::find(int id) const
{
    for (const auto& mapping : mappings) {
        if (mapping->id == id)
            return mapping.get();
    }
    return nullptr;
}
