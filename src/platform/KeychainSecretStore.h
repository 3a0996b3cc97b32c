// Secrets in the desktop's Secret Service through QtKeychain (service
// "Zelvanor"). Jobs run on one keychain thread for the whole process, each
// with our own time-out, and a clear-text fallback store is refused. Any
// thread; the caller waits at most the time-out. Owned by the composition root.
#pragma once

#include "platform/SecretStore.h"

#include <chrono>
#include <functional>

namespace QKeychain {
class Job;
}

class KeychainSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds defaultJobTimeout { 20000 };
    explicit KeychainSecretStore(std::chrono::milliseconds jobTimeout = defaultJobTimeout);

    ReadResult read(const QString& key) override;
    Outcome write(const QString& key, const QString& value) override;
    Outcome remove(const QString& key) override;

private:
    struct JobOutcome;
    using JobMaker = std::function<QKeychain::Job*()>;

    const std::chrono::milliseconds jobTimeout;

    JobOutcome run(const char* operation, const JobMaker& makeJob) const;
};
