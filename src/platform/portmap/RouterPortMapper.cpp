#include "platform/portmap/RouterPortMapper.h"

#include "platform/portmap/DefaultRoute.h"
#include "platform/portmap/NatPmpClient.h"
#include "platform/portmap/UpnpIgdClient.h"

#include <algorithm>
#include <utility>

using Clock = std::chrono::steady_clock;

// The worker never sees these objects: it gets the id and ports in a Command and answers with the
// id.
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

struct RouterPortMapper::Worker {
    Worker(Options options, std::unique_ptr<PortMapperEngine> engine)
        : options(std::move(options))
        , engine(std::move(engine))
    {
    }
    const Options options;
    const std::unique_ptr<PortMapperEngine> engine;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::vector<Command> commands;
    bool stopping = false;
    bool done = false;
    // Set by a stop that did not wait: the mapper may be gone, nothing more goes to it.
    bool abandoned = false;
    PortMapperEngine::Report finalReport;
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
{
    if (!options.networkSignature)
        options.networkSignature = [] { return QString(); };
    auto engine = std::make_unique<PortMapperEngine>(std::move(protocols), options.leaseLifetime);
    shared = std::make_shared<Worker>(std::move(options), std::move(engine));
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
    worker = std::thread([this, state = shared] { run(this, state); });
}

void RouterPortMapper::stopAndWait()
{
    if (worker.joinable()) {
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->stopping = true;
            shared->wake.notify_all();
            ended = shared->ended.wait_for(lock, stopWait, [this] { return shared->done; });
            shared->abandoned = !ended;
        }
        // Events still queued for the main thread are dropped from here on.
        stopped = true;
        if (ended) {
            worker.join();
            apply(shared->finalReport, false);
        } else {
            worker.detach();
            for (const auto& mapping : mappings)
                mapping->state = PortMapping::Status::Unmapped;
        }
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
    // Each mapping has its own allocation, so the returned pointer stays valid when the vector
    // grows.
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
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->commands.push_back(command);
    }
    shared->wake.notify_all();
}

void RouterPortMapper::run(RouterPortMapper* owner, const std::shared_ptr<Worker>& state)
{
    Worker& w = *state;
    QString signature = w.options.networkSignature();
    auto nextRecheck = Clock::now() + w.options.recheckInterval;
    std::unique_lock<std::mutex> lock(w.mutex);
    while (!w.stopping) {
        auto wakeAt = nextRecheck;
        if (const auto renewal = w.engine->nextRenewal())
            wakeAt = std::min(wakeAt, *renewal);
        w.wake.wait_until(lock, wakeAt, [&w] { return w.stopping || !w.commands.empty(); });
        if (w.stopping)
            break;
        const std::vector<Command> batch = std::exchange(w.commands, {});
        lock.unlock();
        work(owner, w, batch, signature, nextRecheck);
        lock.lock();
    }
    lock.unlock();
    PortMapperEngine::Report report = w.engine->withdrawAll();
    lock.lock();
    w.finalReport = std::move(report);
    w.done = true;
    w.ended.notify_all();
}

void RouterPortMapper::work(RouterPortMapper* owner, Worker& w, const std::vector<Command>& batch,
    QString& signature, Clock::time_point& nextRecheck)
{
    PortMapperEngine* engine = w.engine.get();
    const Options& options = w.options;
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
    announceStart(owner, w);
    announceFinish(owner, w, rediscover ? engine->discoverAndMap(now) : engine->sync(now));
}

void RouterPortMapper::announceStart(RouterPortMapper* owner, Worker& w)
{
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.abandoned)
        return;
    QMetaObject::invokeMethod(
        &owner->mainThread,
        [owner] {
            if (!owner->stopped && owner->events.didStartWork)
                owner->events.didStartWork();
        },
        Qt::QueuedConnection);
}

void RouterPortMapper::announceFinish(RouterPortMapper* owner, Worker& w, PortMapperEngine::Report report)
{
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.abandoned)
        return;
    QMetaObject::invokeMethod(
        &owner->mainThread,
        [owner, report = std::move(report)] {
            if (owner->stopped)
                return;
            owner->apply(report, true);
            if (!owner->stopped && owner->events.didFinishWork)
                owner->events.didFinishWork();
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
        // Both are set before the event, so the handler reads the new values.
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
