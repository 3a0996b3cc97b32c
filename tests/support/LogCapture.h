// Collects the log lines written while it exists.
#pragma once

#include "platform/Log.h"

#include <QMutex>
#include <QStringList>

#include <utility>
#include <vector>

class LogCapture {
public:
    LogCapture() { Log::setTestSink(&LogCapture::collect, this); }
    ~LogCapture() { Log::setTestSink(nullptr, nullptr); }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex);
        QStringList result;
        for (const auto& entry : entries)
            result << entry.second;
        return result;
    }
    // The lines a log set to `level` keeps.
    QStringList linesUpTo(Log::Flag level) const
    {
        QMutexLocker lock(&mutex);
        QStringList result;
        for (const auto& entry : entries) {
            if (entry.first <= level)
                result << entry.second;
        }
        return result;
    }
    bool contains(const QString& text) const { return lines().contains(text); }
    int count(const QString& text) const { return lines().count(text); }
    // The flag of the first line equal to `text`.
    Log::Flag flagOf(const QString& text) const
    {
        QMutexLocker lock(&mutex);
        for (const auto& entry : entries) {
            if (entry.second == text)
                return entry.first;
        }
        return Log::Flag::Verbose;
    }
    // The first line that holds a control or line-breaking character or is
    // longer than `maxChars`: what outside input must never make of a line.
    QString firstUnsafeLine(int maxChars) const
    {
        for (const QString& line : lines()) {
            if (line.size() > maxChars)
                return line.left(80) + QStringLiteral("... (%1 characters)").arg(line.size());
            for (const QChar c : line) {
                const QChar::Category category = c.category();
                if (category == QChar::Other_Control || category == QChar::Separator_Line
                    || category == QChar::Separator_Paragraph)
                    return line.left(200);
            }
        }
        return {};
    }
    void clear()
    {
        QMutexLocker lock(&mutex);
        entries.clear();
    }

private:
    mutable QMutex mutex;
    std::vector<std::pair<Log::Flag, QString>> entries;
    static void collect(Log::Flag flag, const QString& message, void* context)
    {
        // collect() is static, so the object comes back through the context pointer given in the
        // constructor.
        auto* self = static_cast<LogCapture*>(context);
        QMutexLocker lock(&self->mutex);
        self->entries.emplace_back(flag, message);
    }
};
