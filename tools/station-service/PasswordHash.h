// Salted, slow hashes of the account passwords, so the state file never holds
// one in clear. Pure functions, any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace PasswordHash {
struct Hashed {
    QByteArray salt;
    QByteArray hash;
};
Hashed make(const QString& password);
bool matches(const QString& password, const Hashed& stored);
} // namespace PasswordHash
