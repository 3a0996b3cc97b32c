#include "platform/SecretStore.h"

std::optional<QString> MemorySecretStore::read(const QString& key)
{
    if (key != storedKey)
        return std::nullopt;
    return storedValue;
}

bool MemorySecretStore::write(const QString& key, const QString& value)
{
    storedKey = key;
    storedValue = value;
    return true;
}

bool MemorySecretStore::remove(const QString& key)
{
    if (key == storedKey)
        storedValue.reset();
    return true;
}
