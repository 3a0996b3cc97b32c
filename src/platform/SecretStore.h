// Protected storage for secrets (the account password). Main thread.
#pragma once

#include <QString>

#include <optional>

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Nothing when no secret is stored or the store cannot be reached.
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when the store cannot take it; the caller then keeps the value
    // for this run only and never writes it in clear.
    virtual bool write(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

// Keeps secrets for the life of the process only.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

private:
    QString storedKey;
    std::optional<QString> storedValue;
};
