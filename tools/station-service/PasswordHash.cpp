/*
 * Derives PBKDF2-SHA256 hashes under a random salt, and checks a password by deriving again with
 * the stored salt.
 */
#include "PasswordHash.h"

#include "platform/http/BasicAuth.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
// Neither value is stored beside a hash, so changing one makes existing hashes stop matching.
constexpr int iterations = 20000;
constexpr int hashBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, hashBytes);
}
} // namespace

namespace PasswordHash {

Hashed make(const QString& password)
{
    // A fresh salt gives two accounts with the same password different hashes.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return Hashed { salt, derive(password, salt) };
}

bool matches(const QString& password, const Hashed& stored)
{
    return !stored.salt.isEmpty() && BasicAuth::equalConstantTime(derive(password, stored.salt), stored.hash);
}

} // namespace PasswordHash
