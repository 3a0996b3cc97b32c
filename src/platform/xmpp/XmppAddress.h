// XMPP addresses (local@domain/resource): building our own from its parts and
// reading the domain of a peer's. Pure functions; any thread.
#pragma once

#include <QString>

#include <optional>

struct XmppAddress {
    QString local;
    QString domain;
    QString resource;

    QString bare() const { return local + QLatin1Char('@') + domain; }
    QString full() const { return bare() + QLatin1Char('/') + resource; }

    // From "local@domain" and a resource; nothing when either is not a valid
    // part of an address (empty, forbidden characters, too long).
    static std::optional<XmppAddress> make(const QString& bareText, const QString& resource);

    // The domain of any address text ("a@b/c", "b/c", "b"), lower case.
    static QString domainOf(const QString& address);

    // Whether `domain` is `parent` or a subdomain of it (case-insensitive).
    static bool isWithin(const QString& domain, const QString& parent);
};
