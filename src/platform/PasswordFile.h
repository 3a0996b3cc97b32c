// The account password kept in a file of its owner's (--password-file, or the
// service manager's credential): read at every start, never copied into the
// settings file or the keyring. Pure functions and a read-only secret store.
// Any thread.
#pragma once

#include "platform/SecretStore.h"

#include <QString>

#include <optional>

namespace PasswordFile {
struct Read {
    std::optional<QString> password;
    // Why there is none: names the file and the reason.
    QString error;
};
// The first line, its line end dropped. A file that group or others may read
// is refused, as is one that cannot be read.
Read read(const QString& path);
// $CREDENTIALS_DIRECTORY/password when the service manager passed one, else empty.
QString credentialFile();
} // namespace PasswordFile

// Hands out the file's password; what the station stores goes nowhere, as the
// password already lives in its file.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(QString password)
        : password(std::move(password))
    {
    }
    ReadResult read(const QString&) override { return { Outcome::Done, password }; }
    Outcome write(const QString&, const QString&) override { return Outcome::Done; }
    Outcome remove(const QString&) override { return Outcome::Done; }
    bool keepsWrites() const override { return false; }

private:
    const QString password;
};
