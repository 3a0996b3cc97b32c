/*
 * Holds a single secret in memory: a write under another key replaces it, and while available is
 * false each call answers Unavailable and changes nothing.
 */
#include "platform/SecretStore.h"

SecretStore::ReadResult MemorySecretStore::read(const QString& key)
{
    if (!available)
        return { Outcome::Unavailable, {} };
    if (!stored || key != storedKey)
        return { Outcome::NotFound, {} };
    return { Outcome::Done, storedValue };
}

SecretStore::Outcome MemorySecretStore::write(const QString& key, const QString& value)
{
    if (!available)
        return Outcome::Unavailable;
    ++writes;
    storedKey = key;
    storedValue = value;
    stored = true;
    return Outcome::Done;
}

SecretStore::Outcome MemorySecretStore::remove(const QString& key)
{
    if (!available)
        return Outcome::Unavailable;
    // Removing a key that is not the stored one still gives Done and leaves the secret in place.
    if (key == storedKey)
        stored = false;
    return Outcome::Done;
}
