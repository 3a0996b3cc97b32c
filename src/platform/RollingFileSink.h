// A log file sink that starts a new file every period and keeps only the
// newest files. A line that cannot be written (a full disk) is counted, not
// left half in the file: the first failure of an outage is reported once on
// standard error, and the first line that can be written again is preceded
// by one saying how many were lost. Written from the logging thread; owned by
// the Log facade.
#pragma once

#include <QString>

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class RollingFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Throws spdlog::spdlog_ex when the file cannot be opened.
    RollingFileSink(const QString& directory, std::chrono::seconds period, int maxFiles, Clock clock);
    ~RollingFileSink() override;

    QString currentFile() const;

protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    // Every line is handed to the system as it is written: nothing to flush.
    void flush_() override { }

private:
    const QString directory;
    const std::chrono::seconds period;
    const int maxFiles;
    const Clock clock;
    int fd = -1;
    std::chrono::system_clock::time_point nextRoll;
    QString current;
    // The errno of the last failed open or write.
    int lastError = 0;
    std::int64_t lostLines = 0;
    bool failing = false;

    bool openFileStartedAt(std::chrono::system_clock::time_point start);
    void closeFile();
    void removeOldFiles();
    bool writeWhole(const spdlog::memory_buf_t& line);
    bool writeLostLinesNote(const spdlog::details::log_msg& message);
    void reportFailure() const;
};
