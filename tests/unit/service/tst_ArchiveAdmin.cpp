/*
 * Drives the archive client over a fake HTTP client, which records each request and does nothing
 * with it until the test finishes or fails it by hand. The addresses are built from stored
 * settings, and replies and errors travel back through the callbacks handed over with each call.
 * The client keeps one request at a time, so a newer one cancels the older, and destroying the
 * client cancels what is still open.
 */
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "service/ArchiveAdmin.h"

#include <QtTest>

using namespace Keys;
using namespace std::chrono_literals;

namespace {
// The client is declared after the platform, so it is destroyed first, while the HTTP client and
// settings it was built from still exist.
struct Station {
    TestPlatform test;
    std::unique_ptr<ArchiveAdmin> client;
    QStringList counts;
    int cleaned = 0;
    QStringList errors;

    Station()
    {
        test.settings->setValue(SETTS_ARCHIVE_SERVER, "archive.test");
        test.settings->setValue(SETTS_ARCHIVE_PORT, "81");
        // The space, slash and ampersand must come out escaped, as F%201%2F%26, or the ampersand
        // would start a new parameter in the address.
        test.settings->setValue(SETTS_FOLDER, "F 1/&");
        test.settings->setValue(SETTS_CAM_ID, "77");
        client = std::make_unique<ArchiveAdmin>(test.http, *test.settings, test.config);
    }
    ArchiveAdmin::Failed failed()
    {
        return [this](const HttpError& error) { errors << error.description; };
    }
    void count()
    {
        client->countImages([this](const QString& count) { counts << count; }, failed());
    }
    void clean()
    {
        client->clean([this] { ++cleaned; }, failed());
    }
};
} // namespace

// Qt Test runs the private slots on one object of this class, so each test builds its own Station
// to share no state.
class TestArchiveAdmin : public QObject {
    Q_OBJECT
private slots:
    void addressesComeFromTheStoredValues()
    {
        Station station;
        QCOMPARE(station.client->statsUrl(),
            QString(
                "http://archive.test:81/webcams2/ArchiveStats?id=F%201%2F%26&path=webcams&cmd=IMG_COUNT"));
        QCOMPARE(station.client->cleanUrl(),
            QString("http://archive.test:81/webcams2/ArchiveStats?id=F%201%2F%26&path=webcams&cmd=CLEAN"));
        QCOMPARE(station.client->adminPageUrl(),
            QString("http://service.test/arcAdmin.php?id=F%201%2F%26&path=webcams&camID=77"));
    }

    void theCountIsTheReplyVerbatim()
    {
        Station station;
        station.count();
        const auto& request = station.test.http.last();
        QCOMPARE(request.method, FakeHttpClient::Method::Get);
        QCOMPARE(request.timeout, 10000ms);
        QCOMPARE(request.url.toString(QUrl::FullyEncoded), station.client->statsUrl());
        // The leading space and the line feed must survive, since the client does no trimming or
        // number parsing.
        station.test.http.finishLast(" 12\n");
        QCOMPARE(station.counts, QStringList { " 12\n" });
    }

    void failuresCarryTheError()
    {
        Station station;
        station.count();
        station.test.http.failLast("Host unreachable");
        station.clean();
        station.test.http.failLast("Connection refused");
        QCOMPARE(station.errors, (QStringList { "Host unreachable", "Connection refused" }));
        QVERIFY(station.counts.isEmpty());
        QCOMPARE(station.cleaned, 0);
    }

    void aCleanReplacesACountInFlight()
    {
        Station station;
        station.count();
        station.clean();
        // Index 0 is the count; the clean that replaced it is the last request.
        QVERIFY(station.test.http.at(0).cancelled);
        QCOMPARE(station.test.http.last().url.toString(QUrl::FullyEncoded), station.client->cleanUrl());
        station.test.http.finishLast("");
        QCOMPARE(station.cleaned, 1);
        // A count asked for from inside the clean's reply goes out.
        station.client->clean([&] { station.count(); }, station.failed());
        // Answering the clean runs its callback, which sends the count, so the next finishLast
        // answers that count.
        station.test.http.finishLast("");
        station.test.http.finishLast("3");
        QCOMPARE(station.counts, QStringList { "3" });
    }

    void destroyingTheClientCancelsTheRequest()
    {
        Station station;
        station.count();
        station.client.reset();
        QVERIFY(station.test.http.at(0).cancelled);
        // A reply to the cancelled request must no longer reach the callback.
        station.test.http.finish(0, "5");
        QVERIFY(station.counts.isEmpty());
    }
};

// The test class is defined in a .cpp file, so the moc output is included below to make its
// Q_OBJECT link.
QTEST_GUILESS_MAIN(TestArchiveAdmin)
#include "tst_ArchiveAdmin.moc"
