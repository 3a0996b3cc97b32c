// Protected storage for secrets (the account password). Implementations may
// block the calling thread for a bounded time; any thread. Owned by the
// composition root, outlives the settings store that uses it.
#pragma once

#include <QString>

class SecretStore {
public:
    enum class Outcome { Done, NotFound, Unavailable };
    struct ReadResult {
        Outcome outcome = Outcome::Unavailable;
        QString value;
    };
    virtual ~SecretStore() = default;
    virtual ReadResult read(const QString& key) = 0;
    // Unavailable when the store cannot take it; the caller then keeps the
    // value for this run only and never writes it in clear.
    virtual Outcome write(const QString& key, const QString& value) = 0;
    // Done also when there was nothing to remove.
    virtual Outcome remove(const QString& key) = 0;
    // False for a store that hands out a secret kept elsewhere: a clear-text
    // value in the settings file is then left where it is, not moved in.
    virtual bool keepsWrites() const { return true; }
};

// Keeps secrets for the life of the process only; tests can make it unavailable.
class MemorySecretStore : public SecretStore {
public:
    ReadResult read(const QString& key) override;
    Outcome write(const QString& key, const QString& value) override;
    Outcome remove(const QString& key) override;

    bool available = true;
    int writes = 0;

private:
    QString storedKey;
    QString storedValue;
    bool stored = false;
};
