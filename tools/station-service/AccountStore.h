// The service's accounts: user names, password hashes, and the user id,
// folder and camera id the service issued, kept in a JSON file so a restart
// keeps them. Main thread; owned by StationService.
#pragma once

#include "PasswordHash.h"

#include <QString>

#include <optional>
#include <vector>

struct Account {
    QString user;
    QString email;
    QString userId;
    QString folder;
    QString cameraId;
    PasswordHash::Hashed password;
};

class AccountStore {
public:
    explicit AccountStore(QString filePath);

    // A missing file is an empty store; an unreadable one is an error, and
    // the file is left as it is.
    bool load(QString* error);
    // The refusal text, or nothing when the account was made and saved.
    std::optional<QString> registerAccount(
        const QString& user, const QString& password, const QString& email);

    // Case-insensitive: "Anna" and "anna" are one account.
    const Account* byUser(const QString& user) const;
    const Account* byUserId(const QString& userId) const;
    const Account* byCameraId(const QString& cameraId) const;
    const Account* byFolder(const QString& folder) const;
    // The account when the password is its own.
    const Account* signIn(const QString& user, const QString& password) const;
    const std::vector<Account>& all() const { return accounts; }

    // Letters, marks and digits only (what the station lets its users type).
    static bool isAlphaNumeric(const QString& text);

private:
    QString filePath;
    std::vector<Account> accounts;
    int nextUserId = 1001;

    bool save(QString* error) const;
    QString uniqueToken(int length, QString Account::*field) const;
};
