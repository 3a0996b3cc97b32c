/*
 * Keeps the accounts in memory and mirrors them to a JSON state file. load() replaces the list
 * from that file; registerAccount() checks the input, issues the ids, adds the account and has
 * save() write the whole list, taking the account back if that fails. The lookups walk the list
 * and return pointers into it, so a result holds only until the next registration or load.
 */
#include "AccountStore.h"

#include "platform/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {
// Counted in UTF-16 units, as QString::size() does, for user name and password alike.
constexpr int maxNameLength = 64;

// Salt and hash are raw bytes, so they are stored as Base64 text, which fromJson() decodes again.
QJsonObject toJson(const Account& account)
{
    return QJsonObject { { "user", account.user }, { "email", account.email }, { "userId", account.userId },
        { "folder", account.folder }, { "cameraId", account.cameraId },
        { "salt", QString::fromLatin1(account.password.salt.toBase64()) },
        { "hash", QString::fromLatin1(account.password.hash.toBase64()) } };
}

std::optional<Account> fromJson(const QJsonObject& object)
{
    Account account;
    account.user = object.value("user").toString();
    account.email = object.value("email").toString();
    account.userId = object.value("userId").toString();
    account.folder = object.value("folder").toString();
    account.cameraId = object.value("cameraId").toString();
    account.password.salt = QByteArray::fromBase64(object.value("salt").toString().toLatin1());
    account.password.hash = QByteArray::fromBase64(object.value("hash").toString().toLatin1());
    // A missing key or a value of another type reads as an empty string, so this test catches
    // both. An account without an email is accepted.
    if (account.user.isEmpty() || account.userId.isEmpty() || account.folder.isEmpty()
        || account.cameraId.isEmpty() || account.password.salt.isEmpty())
        return std::nullopt;
    return account;
}
} // namespace

AccountStore::AccountStore(QString path)
    : filePath(std::move(path))
{
}

bool AccountStore::load(QString* error)
{
    QFile file(filePath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Text that is not valid JSON gives a null document, which is no object either, so both cases
    // end here.
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a state file (%2)").arg(filePath, parseError.errorString());
        return false;
    }
    // Entries gather in a local list first, so an incomplete one halfway through leaves the
    // accounts in memory as they were.
    std::vector<Account> loaded;
    for (const QJsonValue& value : document.object().value("accounts").toArray()) {
        const auto account = fromJson(value.toObject());
        if (!account) {
            *error = QStringLiteral("%1 holds an incomplete account").arg(filePath);
            return false;
        }
        loaded.push_back(*account);
    }
    accounts = std::move(loaded);
    // A missing counter reads as 0 and is raised to 1001, while a stored 1007 stays 1007.
    nextUserId = qMax(1001, document.object().value("nextUserId").toInt());
    return true;
}

bool AccountStore::save(QString* error) const
{
    QJsonArray list;
    for (const Account& account : accounts)
        list.append(toJson(account));
    const QJsonObject root { { "version", 1 }, { "nextUserId", nextUserId }, { "accounts", list } };
    QSaveFile file(filePath);
    // QSaveFile writes a temporary file and puts it in place on commit(), so a failed write leaves
    // the old state file intact. With the fallback off, open() fails where no temporary file can
    // be made instead of writing over the original.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<QString> AccountStore::registerAccount(
    const QString& user, const QString& password, const QString& email)
{
    if (user.isEmpty() || password.isEmpty())
        return QStringLiteral("Please choose a username and a password.");
    if (user.size() > maxNameLength || password.size() > maxNameLength)
        return QStringLiteral("The username and the password may have at most %1 characters.")
            .arg(maxNameLength);
    if (!isAlphaNumeric(user) || !isAlphaNumeric(password))
        return QStringLiteral("The username and the password may hold only letters and digits.");
    if (byUser(user))
        return QStringLiteral("The username %1 is already taken.").arg(user);
    Account account;
    account.user = user;
    account.email = email.left(254);
    account.userId = QString::number(nextUserId);
    account.folder = uniqueToken(12, &Account::folder);
    account.cameraId = uniqueToken(8, &Account::cameraId);
    account.password = PasswordHash::make(password);
    // save() writes what is in memory, so the account and the raised counter must both be there
    // first, and both are undone if it fails. The first account gets id "1001" and the file then
    // holds 1002 as the next.
    accounts.push_back(account);
    ++nextUserId;
    QString error;
    if (!save(&error)) {
        accounts.pop_back();
        --nextUserId;
        Log::error(
            QStringLiteral("AccountStore: registerAccount: cannot save the state file: %1").arg(error));
        return QStringLiteral("The service cannot store the account right now.");
    }
    return std::nullopt;
}

const Account* AccountStore::byUser(const QString& user) const
{
    for (const Account& account : accounts) {
        if (account.user.compare(user, Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

const Account* AccountStore::byUserId(const QString& userId) const
{
    for (const Account& account : accounts) {
        if (account.userId == userId)
            return &account;
    }
    return nullptr;
}

const Account* AccountStore::byCameraId(const QString& cameraId) const
{
    for (const Account& account : accounts) {
        if (account.cameraId == cameraId)
            return &account;
    }
    return nullptr;
}

const Account* AccountStore::byFolder(const QString& folder) const
{
    for (const Account& account : accounts) {
        if (account.folder == folder)
            return &account;
    }
    return nullptr;
}

const Account* AccountStore::signIn(const QString& user, const QString& password) const
{
    const Account* account = byUser(user);
    // Null stands for an unknown name and for a wrong password, so callers cannot tell the two
    // apart.
    return account && PasswordHash::matches(password, account->password) ? account : nullptr;
}

bool AccountStore::isAlphaNumeric(const QString& text)
{
    for (const QChar character : text) {
        // Letters and numbers of any script pass, and marks admit accents typed as separate
        // combining characters. Characters stored as surrogate pairs are refused, since each half
        // is tested alone. Empty text passes, which is why registerAccount() tests for it
        // beforehand.
        if (!character.isLetterOrNumber() && !character.isMark())
            return false;
    }
    return true;
}

// The member pointer selects the field to compare, so a token is unique among folders or among
// camera ids, not across both.
QString AccountStore::uniqueToken(int length, QString Account::*field) const
{
    // The letter l and the digits 0 and 1 are absent, which leaves 33 characters. sizeof also
    // counts the closing zero byte, hence the - 1 below; bounded() excludes its limit, so the
    // index runs from 0 to 32.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyz23456789";
    while (true) {
        QString token;
        for (int i = 0; i < length; ++i)
            token += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
        const bool taken = std::any_of(accounts.begin(), accounts.end(),
            [&](const Account& account) { return account.*field == token; });
        if (!taken)
            return token;
    }
}
