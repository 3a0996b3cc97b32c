#include "platform/Log.h"

#include <QDir>
#include <QMutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>

namespace {
QMutex sinkMutex;
Log::Sink testSink = nullptr;
void* testContext = nullptr;

std::shared_ptr<spdlog::logger>& logger()
{
    static std::shared_ptr<spdlog::logger> instance = [] {
        auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto created = std::make_shared<spdlog::logger>("zelvanor", console);
        created->set_level(spdlog::level::trace);
        return created;
    }();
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
} // namespace

void Log::setUp(const QString& logDirectory)
{
    if (!logDirectory.isEmpty() && !QDir().mkpath(logDirectory))
        warning(QStringLiteral("Log: setUp: cannot create %1, logging to the console only").arg(logDirectory));
}

void Log::shutDown()
{
    logger()->flush();
}

void Log::write(Flag flag, const QString& message)
{
    {
        QMutexLocker lock(&sinkMutex);
        if (testSink)
            testSink(flag, message, testContext);
    }
    logger()->log(levelOf(flag), message.toStdString());
    if (flag == Flag::Error)
        logger()->flush();
}

void Log::setTestSink(Sink sink, void* context)
{
    QMutexLocker lock(&sinkMutex);
    testSink = sink;
    testContext = context;
}
