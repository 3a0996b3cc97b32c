/*
 * Splits address text at its separators and checks the parts. make() is strict and yields an
 * address only when local part, domain and resource all pass, while domainOf() validates nothing
 * and takes what stands in the domain's place. isWithin() compares whole domain labels.
 */
#include "platform/xmpp/XmppAddress.h"

#include <QVector>

namespace {
// Each part of an address is at most 1023 bytes of UTF-8.
constexpr int maximumPartBytes = 1023;

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Control characters, unpaired surrogates and non-characters are never allowed.
bool isWellFormedPart(const QString& part)
{
    // The limit is on encoded bytes, not characters: "é" counts as two.
    if (part.isEmpty() || part.toUtf8().size() > maximumPartBytes)
        return false;
    const QVector<uint> codePoints = part.toUcs4();
    for (uint c : codePoints) {
        // The mask catches the last two code points of each plane, for example 0x1FFFF & 0xFFFE =
        // 0xFFFE.
        if (isControl(c) || (c >= 0xD800 && c <= 0xDFFF) || (c & 0xFFFE) == 0xFFFE
            || (c >= 0xFDD0 && c <= 0xFDEF))
            return false;
    }
    return true;
}

bool isValidLocal(const QString& local)
{
    static const QString forbidden = QStringLiteral(" \"&'/:<>@");
    if (!isWellFormedPart(local))
        return false;
    for (QChar c : local) {
        if (forbidden.contains(c) || c.isSpace())
            return false;
    }
    return true;
}

bool isValidDomain(const QString& domain)
{
    static const QString forbidden = QStringLiteral(" \"&'/:<>@\\[]");
    if (!isWellFormedPart(domain) || domain.startsWith(QLatin1Char('.')) || domain.endsWith(QLatin1Char('.'))
        || domain.contains(QLatin1String("..")))
        return false;
    for (QChar c : domain) {
        if (forbidden.contains(c) || c.isSpace())
            return false;
    }
    return true;
}
} // namespace

std::optional<XmppAddress> XmppAddress::make(const QString& bareText, const QString& resource)
{
    // The local part ends at the first '@'; a bare address has no '/'.
    const int at = bareText.indexOf(QLatin1Char('@'));
    if (at < 0 || bareText.contains(QLatin1Char('/')))
        return std::nullopt;
    // "a@b@c" splits into "a" and "b@c", and the domain check then refuses the second '@'.
    XmppAddress address { bareText.left(at), bareText.mid(at + 1), resource };
    if (!isValidLocal(address.local) || !isValidDomain(address.domain) || !isWellFormedPart(resource))
        return std::nullopt;
    return address;
}

// "a@b/c@d" is cut to "a@b" first and gives "b"; looking for '@' first could pick up one from the
// resource.
QString XmppAddress::domainOf(const QString& address)
{
    // The resource starts at the first '/'; only an '@' before it ends a local part.
    const int slash = address.indexOf(QLatin1Char('/'));
    const QString head = slash < 0 ? address : address.left(slash);
    const int at = head.indexOf(QLatin1Char('@'));
    return (at < 0 ? head : head.mid(at + 1)).toLower();
}

bool XmppAddress::isWithin(const QString& domain, const QString& parent)
{
    const QString child = domain.toLower();
    const QString base = parent.toLower();
    if (base.isEmpty() || child.isEmpty())
        return false;
    // The added dot keeps "myexample.org" out of "example.org" while "a.example.org" is within it.
    return child == base || child.endsWith(QLatin1Char('.') + base);
}
