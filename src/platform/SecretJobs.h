// Runs the password storage's secret-store calls one after another on a thread
// of their own, so that a keyring that takes its time (a password prompt, a
// locked keyring) never holds up the caller. Jobs run in the order given.
// Any thread; owned by its PasswordStorage, which it waits for when it goes.
#pragma once

#include <QThreadPool>

#include <functional>

class SecretJobs {
public:
    SecretJobs();
    // Waits for the jobs already given.
    ~SecretJobs();
    SecretJobs(const SecretJobs&) = delete;
    SecretJobs& operator=(const SecretJobs&) = delete;

    void run(std::function<void()> job);
    // For tests and the way out: true when every job given has ended in time.
    bool waitForDone(int milliseconds = -1);

private:
    QThreadPool pool;
};
