#include "LogCapture.h"
#include "TestPlatform.h"

#include "service/Registration.h"

#include <QtTest>

using namespace std::chrono_literals;
using Outcome = Registration::Result::Outcome;

Q_DECLARE_METATYPE(Outcome)

namespace {
struct Station {
    TestPlatform test;
    std::unique_ptr<Registration> client;
    std::vector<Registration::Result> results;

    Station()
        : client(std::make_unique<Registration>(test.http, test.config))
    {
    }
    void send()
    {
        // The callback captures this station, so it must stay at its address while a request is
        // pending.
        client->send(QString::fromUtf8("K\xc3\xa4the"), "pw2", "new@example.test",
            [this](const Registration::Result& result) { results.push_back(result); });
    }
};
} // namespace

class TestRegistration : public QObject {
    Q_OBJECT
private slots:
    void postsTheFormInOrder()
    {
        Station station;
        // The host is set after the client was built and must still appear in the URL: the
        // configuration is read when sending, not copied at construction.
        station.test.config.serviceHost = "https://service.test:8443";
        station.send();
        QCOMPARE(station.test.http.count(), 1);
        const auto& request = station.test.http.at(0);
        QCOMPARE(request.method, FakeHttpClient::Method::PostForm);
        QCOMPARE(request.url.toString(), QString("https://service.test:8443/register.php"));
        QCOMPARE(request.timeout, 10000ms);
        // Values are compared as plain text, so the umlaut stands here unencoded.
        const FormFields expected { { "email", "new@example.test" }, { "pass", "pw2" },
            { "user", QString::fromUtf8("K\xc3\xa4the") } };
        QVERIFY(request.fields == expected);
        QVERIFY(station.client->inFlight());
    }

    void repliesAreRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("reply");
        QTest::newRow("made") << QByteArray("<result>ok</result>") << Outcome::Accepted << "";
        QTest::newRow("trailing line feed")
            << QByteArray("<result>ok</result>\n") << Outcome::Refused << "<result>ok</result>\n";
        QTest::newRow("taken") << QByteArray("<result>Username taken</result>") << Outcome::Refused
                               << "<result>Username taken</result>";
        QTest::newRow("empty") << QByteArray() << Outcome::Refused << "";
    }
    void repliesAreRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, reply);
        LogCapture log;
        Station station;
        station.send();
        station.test.http.finishLast(body);
        QCOMPARE(station.results.size(), std::size_t(1));
        const Registration::Result& result = station.results.front();
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.reply, reply);
        QCOMPARE(result.user, QString::fromUtf8("K\xc3\xa4the"));
        QCOMPARE(result.password, QString("pw2"));
        QVERIFY(!station.client->inFlight());
        // A line feed of the reply is logged escaped.
        QCOMPARE(log.flagOf("LoginController: registrationRequestFinished: response = "
                     + QString::fromLatin1(body).replace('\n', QLatin1String("\\n"))),
            Log::Flag::Warning);
        QCOMPARE(log.contains("LoginController: registrationRequestFinished: registration successful."),
            outcome == Outcome::Accepted);
    }

    void aFailedRequestCarriesTheError()
    {
        LogCapture log;
        Station station;
        station.send();
        station.test.http.failLast("Connection refused");
        QCOMPARE(station.results.size(), std::size_t(1));
        QCOMPARE(station.results.front().outcome, Outcome::Failed);
        QCOMPARE(station.results.front().error.description, QString("Connection refused"));
        QCOMPARE(
            log.flagOf("LoginController: registrationRequestFailed: Connection refused"), Log::Flag::Warning);
    }

    void destroyingTheClientCancelsTheRegistration()
    {
        Station station;
        station.send();
        station.client.reset();
        QVERIFY(station.test.http.at(0).cancelled);
        // A late answer to the cancelled request must not reach the callback.
        station.test.http.finish(0, "<result>ok</result>");
        QVERIFY(station.results.empty());
    }
};

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_Registration.moc"
