/*
 * Pins the exact text of the addresses that ServiceUrls builds from a Configuration and call
 * arguments. The first table covers how a host setting becomes a base address; the second holds a
 * builder function per row, which everyAddress() calls with a fixed configuration. Service and
 * site hosts differ there, so an address built on the wrong one fails its row.
 */
#include "platform/Configuration.h"
#include "service/ServiceUrls.h"

#include <QtTest>

#include <functional>

namespace {
using Build = std::function<QString(const Configuration&)>;
}
// Lets a builder function be stored as a test data column, so one test body can serve functions
// with different parameters.
Q_DECLARE_METATYPE(Build)

class TestServiceUrls : public QObject {
    Q_OBJECT
private slots:
    void hostsGetTheirScheme_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("base");
        QTest::newRow("bare host") << "service.test"
                                   << "http://service.test";
        QTest::newRow("host and port") << "127.0.0.1:8080"
                                       << "http://127.0.0.1:8080";
        QTest::newRow("https kept") << "https://service.test:8443"
                                    << "https://service.test:8443";
        QTest::newRow("http kept") << "http://service.test"
                                   << "http://service.test";
    }
    void hostsGetTheirScheme()
    {
        QFETCH(QString, host);
        QFETCH(QString, base);
        Configuration config;
        // Both settings get the same host, so each row checks that the two base functions treat it
        // alike.
        config.serviceHost = host;
        config.siteHost = host;
        QCOMPARE(ServiceUrls::serviceBase(config), base);
        QCOMPARE(ServiceUrls::siteBase(config), base);
    }

    void everyAddress_data()
    {
        using namespace ServiceUrls;
        // Values that would add or change query fields if they went in unencoded.
        const QString tricky = QString::fromUtf8("a&b=c d/\xc3\xa9");
        // The same text encoded by hand: & is %26, = is %3D, the space is %20, the slash is %2F
        // and é is %C3%A9.
        const QString encoded = "a%26b%3Dc%20d%2F%C3%A9";
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("expected");
        // The text is captured by value because the builder runs in everyAddress(), after this
        // method's locals are gone.
        QTest::newRow("login") << Build([tricky](const Configuration& c) {
            return login(c, tricky, "p#", "K");
        }) << "http://service.test/login.php?user=" + encoded + "&pass=p%23&key=K";
        QTest::newRow("registration") << Build(registration) << "http://service.test/register.php";
        QTest::newRow("servers") << Build([tricky](const Configuration& c) { return servers(c, tricky); })
                                 << "http://service.test/getServers.php?id=" + encoded;
        // Here the caller passes a finished query, which must go in untouched: encoding it again
        // would turn a%20b into a%2520b.
        QTest::newRow("heartbeat query as given")
            << Build([](const Configuration& c) { return heartbeat(c, "ip=a%20b&port=1"); })
            << "http://service.test/hb.php?ip=a%20b&port=1";
        QTest::newRow("remote check")
            << Build([tricky](const Configuration& c) { return remoteCheck(c, tricky); })
            << "http://service.test/testconn.php?id=" + encoded;
        QTest::newRow("reminder") << Build(reminderPage) << "http://service.test/reminder.htm";
        QTest::newRow("terms on the site") << Build(termsPage) << "http://site.test:81/terms.htm";
        QTest::newRow("support on the site") << Build(supportPage) << "http://site.test:81/support.html";
        // The camera id is encoded as well, so "7&" ends in 7%26 and does not open a new field.
        QTest::newRow("archive admin")
            << Build([tricky](const Configuration& c) { return archiveAdminPage(c, tricky, "7&"); })
            << "http://service.test/arcAdmin.php?id=" + encoded + "&path=webcams&camID=7%26";
        // The upload and statistics addresses take host and port from their arguments and ignore
        // the configuration.
        QTest::newRow("live image upload")
            << Build([](const Configuration&) { return liveImageUpload("img.test", "8081"); })
            << "http://img.test:8081/webcams2/Reflector";
        QTest::newRow("archive upload")
            << Build([](const Configuration&) { return archiveUpload("arc.test", "8082"); })
            << "http://arc.test:8082/webcams2/Archive";
        QTest::newRow("archive stats") << Build([tricky](const Configuration&) {
            return archiveStats("arc.test", "81", tricky, "CLEAN");
        }) << "http://arc.test:81/webcams2/ArchiveStats?id=" + encoded + "&path=webcams&cmd=CLEAN";
    }
    void everyAddress()
    {
        QFETCH(Build, build);
        QFETCH(QString, expected);
        Configuration config;
        config.serviceHost = "service.test";
        config.siteHost = "site.test:81";
        QCOMPARE(build(config), expected);
    }
};

QTEST_GUILESS_MAIN(TestServiceUrls)
#include "tst_ServiceUrls.moc"
