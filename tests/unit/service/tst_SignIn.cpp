#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "service/SignIn.h"

#include <QtTest>

#include <optional>

using namespace Keys;
using namespace std::chrono_literals;
using Outcome = SignIn::Result::Outcome;

Q_DECLARE_METATYPE(Outcome)

namespace {
// The client on its own, as a terminal command uses it: no window, no alerts.
struct Station {
    // Declared before the client, so it is destroyed after it: the client is built on this
    // platform's HTTP client, settings and configuration.
    TestPlatform test;
    std::unique_ptr<SignIn> client;
    std::vector<SignIn::Result> results;

    Station()
    {
        // A folder left from an earlier account. The login test expects NEW_INSTALL to take its
        // place, both in the query's key and in the settings.
        test.settings->setValue(SETTS_FOLDER, "folder9");
        client = std::make_unique<SignIn>(test.http, *test.settings, test.config);
    }
    void start(const QString& user = "bob", const QString& password = "s3cret")
    {
        // Results are collected, not overwritten, so a callback that ran twice would show up in
        // the size.
        client->start(user, password, [this](const SignIn::Result& result) { results.push_back(result); });
    }
};
} // namespace

class TestSignIn : public QObject {
    Q_OBJECT
private slots:
    void sendsTheLoginQueryForANewInstall()
    {
        LogCapture log;
        Station station;
        station.start("a&b", QString::fromUtf8("p=\xc3\xa9#"));
        QCOMPARE(station.test.http.count(), 1);
        const auto& request = station.test.http.at(0);
        QCOMPARE(request.method, FakeHttpClient::Method::Get);
        QCOMPARE(request.timeout, 10000ms);
        // User and password are encoded separately, so the & in the name and the = and # in the
        // password cannot split the query.
        QCOMPARE(request.url.toString(QUrl::FullyEncoded),
            QString("http://service.test/login.php?user=a%26b&pass=p%3D%C3%A9%23&key=NEW_INSTALL"));
        QCOMPARE(station.test.settings->text(SETTS_FOLDER), QString("NEW_INSTALL"));
        QVERIFY(station.client->inFlight());
        // The log shows the same address with the password replaced by eight stars.
        QVERIFY(log.contains("LoginController: buildLoginURL: "
                             "http://service.test/login.php?user=a%26b&pass=********&key=NEW_INSTALL"));
    }

    void repliesAreRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("accepted") << QByteArray("OK; 17 ;folder/x;C42\n;ignored") << Outcome::Accepted << "";
        QTest::newRow("refused") << QByteArray("NO;Wrong password") << Outcome::Refused << "Wrong password";
        QTest::newRow("lower-case ok")
            << QByteArray("ok;Invalid login;x") << Outcome::Refused << "Invalid login";
        QTest::newRow("short success") << QByteArray("OK;17;folder") << Outcome::Refused << "OK;17;folder";
        QTest::newRow("no fields") << QByteArray("Service down") << Outcome::Refused << "Service down";
    }
    void repliesAreRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(QString, reason);
        LogCapture log;
        Station station;
        station.start();
        station.test.http.finishLast(body);
        QCOMPARE(station.results.size(), std::size_t(1));
        const SignIn::Result& result = station.results.front();
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.reason, reason);
        QVERIFY(!station.client->inFlight());
        // A line feed of the reply is logged escaped.
        QCOMPARE(log.flagOf("LoginController: loginRequestFinished: response = "
                     + QString::fromLatin1(body).replace('\n', QLatin1String("\\n"))),
            Log::Flag::Warning);
        QCOMPARE(log.contains("LoginController: loginRequestFinished: login successful."),
            outcome == Outcome::Accepted);
        // Reading a reply stores nothing: that is the caller's step.
        QVERIFY(!station.test.settings->contains(SETTS_USER_ID));
        QVERIFY(!station.test.settings->boolValue(SETTS_VERIFIED));
    }

    void anAcceptedReplyCarriesTheIdentityVerbatim()
    {
        Station station;
        station.start();
        station.test.http.finishLast("OK; 17 ;folder/x;C42\n;ignored");
        // User and password come from the start() call, the other three from reply fields two to
        // four. They are kept as sent, so the blanks around 17 and the line feed after C42 remain.
        const SignIn::Identity& identity = station.results.front().identity;
        QCOMPARE(identity.user, QString("bob"));
        QCOMPARE(identity.password, QString("s3cret"));
        QCOMPARE(identity.userId, QString(" 17 "));
        QCOMPARE(identity.folder, QString("folder/x"));
        QCOMPARE(identity.camId, QString("C42\n"));
    }

    void storingTheIdentitySignsTheStationIn()
    {
        LogCapture log;
        Station station;
        // The values are given in the order user, password, user id, folder, camera id. All are
        // strings, so swapped ones would compile and be stored under the wrong keys.
        QVERIFY(station.client->storeIdentity({ "bob", "s3cret", "17", "folder/x", "C42" }));
        const SettingsStore& settings = *station.test.settings;
        QCOMPARE(settings.text(SETTS_USERNAME), QString("bob"));
        QCOMPARE(settings.text(SETTS_PASSWORD), QString("s3cret"));
        QVERIFY(settings.boolValue(SETTS_VERIFIED));
        QCOMPARE(settings.text(SETTS_USER_ID), QString("17"));
        QCOMPARE(settings.text(SETTS_FOLDER), QString("folder/x"));
        QCOMPARE(settings.text(SETTS_CAM_ID), QString("C42"));
        QVERIFY(log.contains("LoginController: loginRequestFinished: Settings saved."));
        // Written out, so another reader of the file sees the account.
        SettingsStore reread(station.test.settingsPath());
        QCOMPARE(reread.text(SETTS_CAM_ID), QString("C42"));
    }

    void aFailedWriteIsReported()
    {
        LogCapture log;
        TestPlatform test;
        // Nothing can be created below a device file, so the flush fails.
        SettingsStore settings("/dev/null/Zelvanor.conf");
        SignIn client(test.http, settings, test.config);
        // The result is false when the flush to disk fails, so the caller can tell a lasting
        // sign-in from one that is held in memory.
        QVERIFY(!client.storeIdentity({ "bob", "s3cret", "17", "folder", "C42" }));
        QVERIFY(log.contains("LoginController: loginRequestFinished: Settings failed to save."));
        // A failed flush does not roll back: the verified flag stays set in this store.
        QVERIFY(settings.boolValue(SETTS_VERIFIED));
    }

    void aFailedRequestCarriesTheError()
    {
        LogCapture log;
        Station station;
        station.start();
        // The second argument marks the failure as a timeout, which must come through in the
        // result's error beside the description.
        station.test.http.failLast("The request timed out", true);
        QCOMPARE(station.results.size(), std::size_t(1));
        QCOMPARE(station.results.front().outcome, Outcome::Failed);
        QCOMPARE(station.results.front().error.description, QString("The request timed out"));
        QVERIFY(station.results.front().error.timedOut);
        QCOMPARE(log.flagOf("LoginController: loginRequestFailed: The request timed out"), Log::Flag::Error);
    }

    void aNewStartReplacesTheOneInFlight()
    {
        Station station;
        // The passwords differ so that the one result can be traced to the second start.
        station.start("bob", "one");
        station.start("bob", "two");
        QVERIFY(station.test.http.at(0).cancelled);
        // The first request has index 0 and is cancelled, so the answer goes to index 1 and yields
        // exactly one result.
        station.test.http.finish(1, "OK;17;folder;C42");
        QCOMPARE(station.results.size(), std::size_t(1));
        QCOMPARE(station.results.front().identity.password, QString("two"));
    }

    void destroyingTheClientCancelsTheSignIn()
    {
        Station station;
        station.start();
        station.client.reset();
        QVERIFY(station.test.http.at(0).cancelled);
        // An answer after cancellation must be dropped, since the client that would handle it is
        // gone.
        station.test.http.finish(0, "OK;17;folder;C42");
        QVERIFY(station.results.empty());
    }

    void theCallbackMayDestroyTheClient()
    {
        Station station;
        std::optional<Outcome> seen;
        // Started directly, not through the station's start(), because this callback has to
        // destroy the client.
        station.client->start("bob", "s3cret", [&](const SignIn::Result& result) {
            station.client.reset();
            // Both the captured references and the result are used after the client is gone.
            // SignIn must therefore keep neither the running callback nor its argument in memory
            // that dies with it.
            seen = result.outcome;
        });
        station.test.http.finishLast("NO;Wrong password");
        QCOMPARE(seen, std::optional<Outcome>(Outcome::Refused));
    }
};

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_SignIn.moc"
