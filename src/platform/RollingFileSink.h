// A log file sink that starts a new file every period and keeps only the
// newest files. Written from the logging thread; owned by the Log facade.
#pragma once

#include <QString>

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <functional>
#include <mutex>

class RollingFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Throws spdlog::spdlog_ex when the file cannot be opened.
    RollingFileSink(const QString& directory, std::chrono::seconds period, int maxFiles, Clock clock);

    QString currentFile() const;

protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    void flush_() override;

private:
    const QString directory;
    const std::chrono::seconds period;
    const int maxFiles;
    const Clock clock;
    spdlog::details::file_helper file;
    std::chrono::system_clock::time_point nextRoll;
    QString current;

    void openFileStartedAt(std::chrono::system_clock::time_point start);
    void removeOldFiles();
};
