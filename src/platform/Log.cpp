#include "platform/Log.h"

#include "platform/RollingFileSink.h"

#include <QDir>
#include <QMutex>

#include <cstdio>

#include <spdlog/async.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <utility>
#include <vector>

namespace {
// Each queued line takes a slot of about 400 bytes, all of them made up front
// (8192 were 3.3 MB of a headless station's memory); the writing thread keeps
// up with far more lines than a station writes, and a full queue waits.
constexpr std::size_t queueLength = 1024;
constexpr std::size_t earlyLinesKept = 200;
// Bounds the wait, so a sink that hangs delays an error line by five seconds at most instead of
// blocking its caller for good.
constexpr auto flushWaitLimit = std::chrono::seconds(5);

// The last sink of every logger: a flush reaching it means every line queued
// before that flush has been written by the sinks in front of it.
class FlushBarrier : public spdlog::sinks::sink {
public:
    // Tickets handed out so far; writeThrough() raises it under flushOrder, once for each flush it
    // sends.
    std::atomic<std::uint64_t> requested { 0 };

    void log(const spdlog::details::log_msg&) override { }
    void flush() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++completed;
        done.notify_all();
    }
    void set_pattern(const std::string&) override { }
    void set_formatter(std::unique_ptr<spdlog::formatter>) override { }
    void waitFor(std::uint64_t ticket)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked before sleeping, so a flush that finished before the caller got
        // here is not missed. With ticket 5 and completed at 4, the caller sleeps until the next
        // flush arrives.
        done.wait_for(lock, flushWaitLimit, [&] { return completed >= ticket; });
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    std::uint64_t completed = 0;
};

struct State {
    QMutex mutex;
    Log::Sink testSink = nullptr;
    void* testContext = nullptr;
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::sinks::sink> console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    std::shared_ptr<RollingFileSink> file;
    std::shared_ptr<FlushBarrier> barrier = std::make_shared<FlushBarrier>();
    std::shared_ptr<spdlog::logger> logger;
    bool asynchronous = true;
    // Lines from before the first set-up, for the file: those of every flag,
    // since the level may still be chosen before the file is set up.
    std::atomic<bool> keepingEarlyLines { true };
    std::vector<std::pair<Log::Flag, std::string>> earlyLines;
};

// The most detailed flag that is written; the rest are dropped (tests still see them).
std::atomic<Log::Flag> mostDetailed { Log::Flag::Verbose };

// Orders the enqueueing of a flush with the ticket it is waited for by.
std::mutex flushOrder;

State& state()
{
    // Built on first use, so logging works from other static initialisers too.
    static State instance;
    return instance;
}

spdlog::level::level_enum levelOf(Log::Flag flag)
{
    switch (flag) {
    case Log::Flag::Error:
        return spdlog::level::err;
    case Log::Flag::Warning:
        return spdlog::level::warn;
    case Log::Flag::Info:
        return spdlog::level::info;
    case Log::Flag::Verbose:
        break;
    }
    return spdlog::level::debug;
}

// Called with the state's mutex held.
void rebuildLogger(State& s)
{
    std::vector<spdlog::sink_ptr> sinks { s.console };
    if (s.file)
        sinks.push_back(s.file);
    // Must stay last: sinks are flushed in list order, and the barrier may count a flush only
    // after console and file have handled it.
    sinks.push_back(s.barrier);
    if (s.asynchronous) {
        // The pool is made once and reused, so lines queued through a replaced logger still have a
        // worker. Its single thread keeps lines in order, and a full queue blocks the caller
        // rather than losing lines.
        if (!s.pool)
            s.pool = std::make_shared<spdlog::details::thread_pool>(queueLength, 1);
        s.logger = std::make_shared<spdlog::async_logger>(
            "zelvanor", sinks.begin(), sinks.end(), s.pool, spdlog::async_overflow_policy::block);
    } else {
        s.logger = std::make_shared<spdlog::logger>("zelvanor", sinks.begin(), sinks.end());
    }
    // Filtering is done in Log::write(); spdlog's default level would drop the debug lines here.
    s.logger->set_level(spdlog::level::trace);
    // No line may trigger a flush by itself: that would raise the barrier's count without a ticket
    // and release a waiter too early.
    s.logger->flush_on(spdlog::level::off);
}

std::shared_ptr<spdlog::logger> currentLogger()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.logger)
        rebuildLogger(s);
    // Returned as a shared pointer, so the logger survives its replacement by another thread while
    // the caller still uses it.
    return s.logger;
}

// Logs `text` (when given) and returns once it and every line before it are written.
void writeThrough(
    const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level, const std::string* text)
{
    FlushBarrier& barrier = *state().barrier;
    std::uint64_t ticket = 0;
    {
        // Line, ticket and flush go in as one step. If two threads could interleave here, the
        // flush of ticket 8 might be queued before that of ticket 7, and its caller would be let
        // go on the wrong count.
        std::lock_guard<std::mutex> lock(flushOrder);
        if (text)
            logger->log(level, *text);
        ticket = ++barrier.requested;
        logger->flush();
    }
    barrier.waitFor(ticket);
}

void keepEarlyLine(Log::Flag flag, const std::string& text)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.keepingEarlyLines && s.earlyLines.size() < earlyLinesKept)
        s.earlyLines.emplace_back(flag, text);
}

// Called with the state's mutex held; the lines of the level chosen by now.
void copyEarlyLines(State& s)
{
    for (const auto& line : s.earlyLines) {
        if (line.first <= mostDetailed.load(std::memory_order_relaxed))
            s.file->log(spdlog::details::log_msg("zelvanor", levelOf(line.first), line.second));
    }
    s.earlyLines.clear();
    s.keepingEarlyLines = false;
}
} // namespace

void Log::setUp(const QString& logDirectory, const FileOptions& options)
{
    // Drains the queue before the sinks change. It runs before the mutex is taken because
    // currentLogger() locks the same mutex.
    writeThrough(currentLogger(), spdlog::level::off, nullptr);
    QString problem;
    {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        s.file.reset();
        if (!logDirectory.isEmpty() && !QDir().mkpath(logDirectory)) {
            problem = QStringLiteral("cannot create %1").arg(logDirectory);
        } else if (!logDirectory.isEmpty()) {
            auto clock = options.clock ? options.clock : [] { return std::chrono::system_clock::now(); };
            try {
                s.file = std::make_shared<RollingFileSink>(
                    logDirectory, options.rollPeriod, options.maxFiles, clock);
                copyEarlyLines(s);
            } catch (const spdlog::spdlog_ex& failure) {
                problem = QString::fromStdString(failure.what());
            }
        }
        // Without a file the early lines are given up for good; a later setUp() that does get a
        // file will not contain them.
        if (!s.file) {
            s.earlyLines.clear();
            s.keepingEarlyLines = false;
        }
        rebuildLogger(s);
    }
    // Logged only after the mutex is released, as warning() leads back to write(), which locks it.
    if (!problem.isEmpty())
        warning(QStringLiteral("Log: setUp: %1; logging to the console only").arg(problem));
}

QString Log::currentFile()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.file ? s.file->currentFile() : QString();
}

void Log::shutDown()
{
    writeThrough(currentLogger(), spdlog::level::off, nullptr);
    State& s = state();
    QMutexLocker lock(&s.mutex);
    // Set before the rebuild, which picks the logger type by it; from then on lines are written on
    // the calling thread.
    s.asynchronous = false;
    rebuildLogger(s);
}

void Log::write(Flag flag, const QString& message)
{
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.testSink)
            s.testSink(flag, message, s.testContext);
    }
    const bool written = flag <= mostDetailed.load(std::memory_order_relaxed);
    if (!written && !s.keepingEarlyLines.load(std::memory_order_relaxed))
        return;
    const std::string text = message.toStdString();
    keepEarlyLine(flag, text);
    if (!written)
        return;
    const auto level = levelOf(flag);
    const auto logger = currentLogger();
    if (flag == Flag::Error)
        writeThrough(logger, level, &text);
    else
        logger->log(level, text);
}

void Log::setLevel(Flag mostDetailedWritten)
{
    mostDetailed.store(mostDetailedWritten, std::memory_order_relaxed);
}

std::optional<Log::Flag> Log::levelNamed(const QString& name)
{
    static const std::pair<const char*, Flag> names[] = { { "debug", Flag::Verbose }, { "info", Flag::Info },
        { "warning", Flag::Warning }, { "error", Flag::Error } };
    // The match is exact and case-sensitive: "info" gives Flag::Info, "Info" gives nothing.
    for (const auto& [text, flag] : names) {
        if (name == QLatin1String(text))
            return flag;
    }
    return std::nullopt;
}

namespace {
// Set while this thread is inside the Qt message handler: a Qt message raised
// by the logging itself goes straight to standard error instead of back in.
thread_local bool inQtMessage = false;

void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (inQtMessage) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    inQtMessage = true;
    const QString category = context.category && qstrcmp(context.category, "default") != 0
        ? QStringLiteral(" (%1)").arg(QLatin1String(context.category))
        : QString();
    // Qt ends the program after a fatal message: it is written before that.
    Log::write(type == QtFatalMsg ? Log::Flag::Error : Log::Flag::Verbose,
        QStringLiteral("Qt%1: %2").arg(category, message));
    inQtMessage = false;
}
} // namespace

QtMessageHandler Log::captureQtMessages()
{
    return qInstallMessageHandler(&qtMessage);
}

void Log::setTestSink(Sink sink, void* context)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.testSink = sink;
    s.testContext = context;
}
