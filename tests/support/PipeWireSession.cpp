/*
 * Runs a private PipeWire daemon, its session manager and camera publishers as child processes.
 * start() writes the configuration into the temporary folder, then brings up D-Bus, pipewire and
 * wireplumber in that order. Children started through run() get the same environment, so they meet
 * in the same runtime folder. What goes on in the daemon is learnt from outside: dump() runs
 * pw-dump, and waitFor() and publishCamera() poll its JSON until the wanted object shows.
 */
#include "PipeWireSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <gst/gst.h>

#include <sys/prctl.h>
#include <sys/types.h>

#include <csignal>

namespace {
// Ends with the test even when the test is killed: no daemon outlives it.
class ChildProcess : public QProcess {
protected:
    // Runs in the child between fork and exec, and the setting outlasts the exec. The kernel sends
    // the signal when the thread that started the child ends, so children must be started from a
    // thread that lives as long as the session.
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

// Native protocol, the nodes clients make, and the dummy driver that paces
// nodes with no device behind them; no device is watched, no RT or portal asked.
const char* const daemonConfiguration = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            node.group = pipewire.dummy
            priority.driver = 20000
        }
    }
]
)";

// The Lua module comes first because main.lua, the second component, needs its script engine. That
// component also takes in the scripts in main.lua.d, where writeConfiguration() puts the policy.
const char* const managerConfiguration = R"(context.properties = {
    log.level = 2
    wireplumber.script-engine = lua-scripting
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-session-manager }
]
wireplumber.components = [
    { name = libwireplumber-module-lua-scripting, type = module }
    { name = main.lua, type = config/lua }
]
)";

// Only the policy that links streams to nodes: no ALSA, V4L2, libcamera or
// Bluetooth monitor, so nothing of this machine's hardware is touched.
const char* const managerPolicy = R"(components = {}
local function module(name, args)
    components[name] = { "libwireplumber-module-" .. name, type = "module", args = args }
end
local function script(name, args)
    components[name] = { name, type = "script/lua", args = args }
end
local policy = {
    ["move"] = true,
    ["follow"] = true,
    ["filter.forward-format"] = false,
    ["audio.no-dsp"] = false,
    ["duck.level"] = 0.3,
}
module("metadata")
module("si-node")
module("si-audio-adapter")
module("si-standard-link")
module("si-audio-endpoint")
module("default-nodes-api")
script("create-item.lua", policy)
script("policy-node.lua", policy)
)";

// The count from write() is compared with the whole length, so a short write is a failure too.
bool writeFile(const QString& path, const char* text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
}

// Text that is not JSON, such as the empty dump of a failed pw-dump, gives an empty array, so a
// search finds nothing and the polling callers simply try again.
QJsonArray objectsOf(const QByteArray& dump)
{
    return QJsonDocument::fromJson(dump).array();
}

// Gives the info of the first object of this type whose property equals the value, or an empty
// object. toString() turns a missing property, or one written as a number, into an empty string,
// so neither matches a non-empty value.
QJsonObject infoOf(const QByteArray& dump, const char* type, const char* key, const QString& value)
{
    for (const QJsonValue& object : objectsOf(dump)) {
        const QJsonObject entry = object.toObject();
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String(type))
            continue;
        const QJsonObject info = entry.value(QStringLiteral("info")).toObject();
        if (info.value(QStringLiteral("props")).toObject().value(QLatin1String(key)).toString() == value)
            return info;
    }
    return {};
}

bool hasObject(const QByteArray& dump, const char* type, const char* key, const QString& value)
{
    return !infoOf(dump, type, key, value).isEmpty();
}
} // namespace

PipeWireSession::PipeWireSession() = default;

// Clients go before the servers they talk to: publishers, session manager, daemon. The members are
// then destroyed in reverse order of declaration, so the bus and the folder outlast the processes
// that use them.
PipeWireSession::~PipeWireSession()
{
    for (Publisher& publisher : publishers)
        stop(*publisher.process);
    if (manager)
        stop(*manager);
    if (daemon)
        stop(*daemon);
}

QString PipeWireSession::missing()
{
    QStringList absent;
    for (const char* program : { "pipewire", "wireplumber", "pw-dump", "gst-launch-1.0" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            absent << QString::fromLatin1(program);
    }
    // The element lookup below needs the GStreamer registry, which gst_init() sets up.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    for (const char* element : { "pipewiresrc", "pipewiresink" }) {
        // A factory that is found comes with a reference, which has to be given back; just its
        // presence matters here.
        GstElementFactory* factory = gst_element_factory_find(element);
        if (!factory)
            absent << QStringLiteral("the GStreamer element ") + QString::fromLatin1(element);
        else
            gst_object_unref(factory);
    }
    return absent.join(QStringLiteral(", "));
}

bool PipeWireSession::writeConfiguration()
{
    QDir root(directory.path());
    // mkpath() makes parents too, so the last entry also creates the wireplumber folder that
    // environment() names as the configuration folder.
    for (const char* folder : { "run", "state", "config", "home", "wireplumber/main.lua.d" }) {
        if (!root.mkpath(QString::fromLatin1(folder)))
            return false;
    }
    // A runtime folder is expected to be open to its owner alone, mode 0700.
    QFile::setPermissions(
        path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return writeFile(path(QStringLiteral("pipewire.conf")), daemonConfiguration)
        && writeFile(path(QStringLiteral("wireplumber/wireplumber.conf")), managerConfiguration)
        && writeFile(path(QStringLiteral("wireplumber/main.lua.d/50-test-policy.lua")), managerPolicy);
}

QProcessEnvironment PipeWireSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inherited values would lead children away from the folders set below: PIPEWIRE_REMOTE, for
    // one, names the daemon a client connects to.
    for (const char* name : { "PIPEWIRE_REMOTE", "PIPEWIRE_CONFIG_DIR", "PIPEWIRE_CORE", "DISPLAY",
             "WAYLAND_DISPLAY", "WIREPLUMBER_DATA_DIR" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    environment.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), path(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    environment.insert(QStringLiteral("WIREPLUMBER_CONFIG_DIR"), path(QStringLiteral("wireplumber")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), dbus.address());
    // Nothing here creates the nobus path, so a child that asks for the system bus fails to
    // connect instead of reaching the machine's.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + path(QStringLiteral("nobus")));
    return environment;
}

void PipeWireSession::enterThisProcess() const
{
    // Changes just what picks the daemon. HOME, the display and the D-Bus addresses stay as they
    // are for the test's own process, unlike in environment().
    qunsetenv("PIPEWIRE_REMOTE");
    qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("run")).toLocal8Bit());
    qputenv("PIPEWIRE_RUNTIME_DIR", path(QStringLiteral("run")).toLocal8Bit());
}

// Starts the program without waiting for it. One that cannot be run gives no error here; callers
// find out when their own wait fails.
std::unique_ptr<QProcess> PipeWireSession::run(
    const QString& program, const QStringList& arguments, QProcess::ProcessChannelMode channels) const
{
    std::unique_ptr<QProcess> process = std::make_unique<ChildProcess>();
    process->setProcessEnvironment(environment());
    process->setProcessChannelMode(channels);
    process->start(program, arguments);
    return process;
}

QByteArray PipeWireSession::dump() const
{
    // The channels are kept apart so that a warning on standard error cannot end up inside the
    // JSON.
    const std::unique_ptr<QProcess> process
        = run(QStringLiteral("pw-dump"), { QStringLiteral("--no-colors") }, QProcess::SeparateChannels);
    // A hang, a failed start and a non-zero exit share this way out, which pollers read as "not
    // there yet".
    if (!process->waitForFinished(5000) || process->exitCode() != 0) {
        process->kill();
        process->waitForFinished(1000);
        return {};
    }
    return process->readAllStandardOutput();
}

// The time is checked between dumps, so a pw-dump that hangs can carry the call past its timeout
// by the 5 s that dump() allows, and the kill after it.
bool PipeWireSession::waitFor(const char* what, int timeoutMs)
{
    const QString wanted = QString::fromLatin1(what);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (hasObject(dump(), "PipeWire:Interface:Client", "application.name", wanted))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool PipeWireSession::start()
{
    if (!directory.isValid() || !writeConfiguration()) {
        failure = QStringLiteral("the test folder could not be written");
        return false;
    }
    if (!dbus.start()) {
        failure = dbus.error();
        return false;
    }
    daemon = run(QStringLiteral("pipewire"), { QStringLiteral("-c"), path(QStringLiteral("pipewire.conf")) });
    QElapsedTimer waited;
    waited.start();
    // The socket in the runtime folder is the sign that clients can connect, so the session
    // manager is not started before it is there.
    while (!QFile::exists(path(QStringLiteral("run/pipewire-0"))) && waited.elapsed() < 15000
        && daemon->state() != QProcess::NotRunning)
        QThread::msleep(50);
    if (!QFile::exists(path(QStringLiteral("run/pipewire-0")))) {
        // The loop above only slept, so QProcess has not yet collected the child's output; this
        // short wait does that, and readAll() then has the daemon's message.
        daemon->waitForFinished(100);
        failure = QStringLiteral("pipewire did not start: ") + QString::fromLocal8Bit(daemon->readAll());
        return false;
    }
    manager = run(QStringLiteral("wireplumber"), {});
    // A running process is not enough: its client entry in the dump shows that it has connected to
    // this daemon.
    if (!waitFor("WirePlumber", 15000)) {
        failure
            = QStringLiteral("wireplumber did not connect: ") + QString::fromLocal8Bit(manager->readAll());
        return false;
    }
    return true;
}

bool PipeWireSession::publishCamera(
    const QString& nodeName, const QString& description, const QString& serial)
{
    // pipewiresink reads this as one serialized structure: props is just its name and commas part
    // the fields, so the values must not contain a comma. The three-argument arg() fills all
    // places in one pass, so a %2 inside a node name is left alone.
    const QString properties
        = QStringLiteral("stream-properties=props,media.class=Video/Source,node.name=%1,node.description=%2,"
                         "device.serial=%3")
              .arg(nodeName, description, serial);
    // The -e flag turns an interrupt into an end of stream, which removeCamera() relies on. With
    // mode=provide the sink offers itself as a source that others read from.
    Publisher publisher { nodeName,
        run(QStringLiteral("gst-launch-1.0"),
            { QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("videotestsrc"),
                QStringLiteral("is-live=true"), QStringLiteral("!"),
                QStringLiteral("video/x-raw,format=YUY2,width=640,height=480,framerate=15/1"),
                QStringLiteral("!"), QStringLiteral("pipewiresink"), QStringLiteral("mode=provide"),
                properties, QStringLiteral("client-name=") + nodeName }) };
    // Stored before the wait, so a pipeline whose node never shows still has an owner:
    // removeCamera() or the destructor ends it.
    publishers.push_back(std::move(publisher));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        // Set up: its port is there and it has a format.
        const QJsonObject node = infoOf(dump(), "PipeWire:Interface:Node", "node.name", nodeName);
        if (node.value(QStringLiteral("n-output-ports")).toInt() > 0
            && node.value(QStringLiteral("state")).toString() != QLatin1String("creating"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

void PipeWireSession::removeCamera(const QString& nodeName)
{
    for (auto publisher = publishers.begin(); publisher != publishers.end(); ++publisher) {
        if (publisher->nodeName == nodeName) {
            // Interrupted, the pipeline ends its stream as a camera's node
            // goes: ports first, then the node.
            ::kill(pid_t(publisher->process->processId()), SIGINT);
            // A pipeline still running 5 s after the interrupt gets the harder way of stop().
            if (!publisher->process->waitForFinished(5000))
                stop(*publisher->process);
            // Erasing invalidates the iterator, so the method returns at once. One publisher goes
            // per call, and an unknown name changes nothing.
            publishers.erase(publisher);
            return;
        }
    }
}

int PipeWireSession::readFrames(const QString& nodeName, int frames, int timeoutMs)
{
    // num-buffers makes the source end the stream after that many frames, so the program exits by
    // itself. At 15 frames a second, 30 frames take about 2 s plus the start-up.
    const std::unique_ptr<QProcess> reader = run(QStringLiteral("gst-launch-1.0"),
        { QStringLiteral("-q"), QStringLiteral("pipewiresrc"), QStringLiteral("target-object=") + nodeName,
            QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"), QStringLiteral("videoconvert"),
            QStringLiteral("!"), QStringLiteral("fakesink") });
    if (!reader->waitForFinished(timeoutMs)) {
        stop(*reader);
        return -1;
    }
    // The exit code means nothing after a crash, so a crash is reported as -1, like a timeout.
    return reader->exitStatus() == QProcess::NormalExit ? reader->exitCode() : -1;
}

// Asks with SIGTERM first so that the program can close its stream, and kills it after 5 s. With
// both waits, one stubborn process can hold the caller for up to 10 s.
void PipeWireSession::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
