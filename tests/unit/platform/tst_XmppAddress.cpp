/*
 * Checks three steps on XMPP addresses: building one from a bare address and a resource, taking
 * the domain out of an address text, and deciding whether one domain lies within another. Each
 * test reads its cases from the function of the same name ending in _data, and Qt Test runs it
 * once per row. The calls under test are given everything as arguments, so the rows do not depend
 * on each other or on their order.
 */
#include "platform/xmpp/XmppAddress.h"

#include <QtTest>

class TestXmppAddress : public QObject {
    Q_OBJECT
private slots:
    void make_data()
    {
        // An empty "full" column stands for a refusal: make() must then return no address at all.
        QTest::addColumn<QString>("bare");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("full");
        // The full form is the bare address, a slash and the resource, so both parts come back
        // unchanged from an accepted pair.
        QTest::newRow("plain") << "kim@xmpp.service.test"
                               << "C42"
                               << "kim@xmpp.service.test/C42";
        QTest::newRow("space in resource") << "kim@a.test"
                                           << "cam 1"
                                           << "kim@a.test/cam 1";
        QTest::newRow("unicode") << QString::fromUtf8("jörg@a.test") << QString::fromUtf8("kä")
                                 << QString::fromUtf8("jörg@a.test/kä");
        QTest::newRow("empty resource") << "kim@a.test"
                                        << ""
                                        << "";
        QTest::newRow("control in resource") << "kim@a.test" << QString::fromUtf8("c\x01") << "";
        QTest::newRow("newline in resource") << "kim@a.test"
                                             << "c\n1"
                                             << "";
        // 1024 characters is one more than the 1023 bytes XMPP allows for a resource.
        QTest::newRow("overlong resource") << "kim@a.test" << QString(1024, QLatin1Char('x')) << "";
        QTest::newRow("empty user") << "@a.test"
                                    << "C1"
                                    << "";
        QTest::newRow("user with at") << "k@m@a.test"
                                      << "C1"
                                      << "";
        QTest::newRow("user with slash") << "k/m@a.test"
                                         << "C1"
                                         << "";
        QTest::newRow("user with space") << "k m@a.test"
                                         << "C1"
                                         << "";
        QTest::newRow("empty domain") << "kim@"
                                      << "C1"
                                      << "";
        QTest::newRow("no at") << "kim"
                               << "C1"
                               << "";
        // A port is not part of an address, so it is refused instead of being cut off.
        QTest::newRow("domain with colon") << "kim@a.test:5222"
                                           << "C1"
                                           << "";
        // The two dots enclose an empty label, which no domain may have.
        QTest::newRow("domain empty label") << "kim@a..test"
                                            << "C1"
                                            << "";
    }
    void make()
    {
        QFETCH(QString, bare);
        QFETCH(QString, resource);
        QFETCH(QString, full);
        const auto address = XmppAddress::make(bare, resource);
        // Checked before the optional is opened: a refused row ends with this comparison, an
        // accepted one goes on to its parts.
        QCOMPARE(address.has_value(), !full.isEmpty());
        if (address) {
            QCOMPARE(address->bare(), bare);
            QCOMPARE(address->full(), full);
            QCOMPARE(address->resource, resource);
        }
    }
    void domainOf_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("domain");
        // The resource is cut off and the domain comes back in lower case, so callers can compare
        // results directly.
        QTest::newRow("full") << "svc@xmpp.Service.test/web"
                              << "xmpp.service.test";
        QTest::newRow("bare") << "svc@service.test"
                              << "service.test";
        // Without an "@" the whole text is the domain, as in the address of a server itself.
        QTest::newRow("domain only") << "service.test"
                                     << "service.test";
        // The resource has to be cut at the first slash before the "@" is looked for. In the other
        // order the sender could choose its domain through the resource, here "service.test"
        // instead of "evil.test".
        QTest::newRow("at in resource") << "evil.test/x@service.test"
                                        << "evil.test";
        QTest::newRow("empty") << ""
                               << "";
    }
    void domainOf()
    {
        QFETCH(QString, address);
        QFETCH(QString, domain);
        QCOMPARE(XmppAddress::domainOf(address), domain);
    }
    void isWithin_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("within");
        QTest::newRow("same") << "service.test"
                              << "service.test" << true;
        QTest::newRow("case") << "Service.TEST"
                              << "service.test" << true;
        QTest::newRow("subdomain") << "pubsub.service.test"
                                   << "service.test" << true;
        // The text does end in "service.test", but the character before it is "l" and not a dot,
        // so it is a different domain. A plain suffix comparison would accept it.
        QTest::newRow("suffix without dot") << "evilservice.test"
                                            << "service.test" << false;
        QTest::newRow("parent as prefix") << "service.test.evil"
                                          << "service.test" << false;
        // The relation runs one way: a parent does not lie within its own subdomain.
        QTest::newRow("parent of ours") << "test"
                                        << "service.test" << false;
        // Every text ends in the empty text, so an empty parent needs its own answer: it contains
        // nothing.
        QTest::newRow("no service domain") << "service.test"
                                           << "" << false;
        QTest::newRow("no domain") << ""
                                   << "service.test" << false;
    }
    void isWithin()
    {
        QFETCH(QString, domain);
        QFETCH(QString, parent);
        QFETCH(bool, within);
        QCOMPARE(XmppAddress::isWithin(domain, parent), within);
    }
};

QTEST_GUILESS_MAIN(TestXmppAddress)
#include "tst_XmppAddress.moc"
