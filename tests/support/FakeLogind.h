// Stands in for logind's manager on a test bus: records Inhibit calls and
// answers each with the write end of a pipe whose read end it keeps, so a
// test sees when the caller has closed every copy of the descriptor.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <vector>

class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct Call {
        QString what, who, why, mode;
        int readEnd = -1;
    };

    explicit FakeLogind(const QDBusConnection& connection);
    ~FakeLogind() override;

    // Takes the logind name and object path on the connection's bus.
    bool start();
    const std::vector<Call>& calls() const { return received; }
    // Whether the descriptor answered to call `index` is closed everywhere.
    bool released(size_t index) const;
    // While set, calls are answered only by answerHeldCalls().
    bool holdAnswers = false;
    void answerHeldCalls();
    // Sends PrepareForSleep(start) as logind does before a sleep (true) and after it (false).
    void prepareForSleep(bool start);

public slots:
    QDBusUnixFileDescriptor Inhibit(
        const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    QDBusConnection connection;
    std::vector<Call> received;
    std::vector<std::pair<QDBusMessage, QDBusUnixFileDescriptor>> held;
};
