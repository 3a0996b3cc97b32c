/*
 * Takes a password from the first line of a file, giving either the password or an error text.
 * read() checks existence, permissions, opening and content in that order, and the first failure
 * decides the error; credentialFile() only finds a path.
 */
#include "platform/PasswordFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

PasswordFile::Read PasswordFile::read(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return { std::nullopt, QCoreApplication::translate("PasswordFile", "%1: no such file").arg(path) };
    const QFile::Permissions othersMay = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // One shared bit is enough: mode 0640 is refused for its group read bit, 0600 passes.
    if (info.permissions() & othersMay)
        return { std::nullopt,
            QCoreApplication::translate("PasswordFile",
                "%1: group or others may read it; make it readable by its owner only (chmod 600)")
                .arg(path) };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { std::nullopt, QStringLiteral("%1: %2").arg(path, file.errorString()) };
    QByteArray line = file.readLine(64 * 1024);
    if (line.endsWith('\n'))
        line.chop(1);
    // Taken off after the newline, so "abc\r\n" gives "abc"; spaces stay part of the password.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return { std::nullopt,
            QCoreApplication::translate("PasswordFile", "%1: the first line is empty").arg(path) };
    return { QString::fromUtf8(line), {} };
}

QString PasswordFile::credentialFile()
{
    const QString directory = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (directory.isEmpty())
        return {};
    const QString path = QDir(directory).filePath(QStringLiteral("password"));
    return QFileInfo::exists(path) ? path : QString();
}
