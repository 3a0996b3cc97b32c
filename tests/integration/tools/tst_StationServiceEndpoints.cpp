// The station service's answers, over loopback against the built binary:
// every endpoint in the formats the station reads, and bad input refused.
#include "StationServiceProcess.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {
// The seed sets the red value, so frames can be told apart, and the same seed gives the same
// bytes, so a test can build a frame again to compare it. Seeds 256 apart look alike: 289 gives
// red 33, as 33 does.
QByteArray testJpeg(int seed = 0)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(seed % 256, 80, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return bytes;
}

// The frame-upload form as the station sends it.
StationServiceProcess::Reply upload(
    quint16 port, const QString& path, const QString& folder, const QByteArray& frame, bool withFrame = true)
{
    // Blocks until the reply is finished or 20 seconds have passed, with the event loop running so
    // that the transfer can proceed. A timeout gives an empty reply.
    QNetworkAccessManager network;
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto addText = [form](const char* name, const QString& value) {
        QHttpPart part;
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        form->append(part);
    };
    addText("id", folder);
    addText("path", QStringLiteral("webcams"));
    // Without the frame the part is missing altogether, which is not the same as a part with an
    // empty body.
    if (withFrame) {
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"frame\"; filename=\"frame.jpg\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
        file.setBody(frame);
        form->append(file);
    }
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    std::unique_ptr<QNetworkReply> reply(network.post(request, form));
    // The form has to live as long as the transfer that reads from it. As a child of the reply it
    // is deleted along with it, on the timeout path too.
    form->setParent(reply.get());
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
        return {};
    // Status and body can be read for a refusal as well, although Qt reports a 4xx answer as an
    // error.
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}
} // namespace

class TestStationServiceEndpoints : public QObject {
    Q_OBJECT
private:
    // Shared by all tests of the class, so frames, accounts and heartbeats from one test are still
    // there in the next.
    StationServiceProcess service;
    QStringList demo; // OK, user id, folder, camera id

    // Puts this run's ids and ports in place of the marks in braces, so the table can name values
    // that differ from run to run. It is applied to targets, forms and expected bodies alike; text
    // without a mark comes back unchanged.
    QString fill(QString text) const
    {
        return text.replace(QLatin1String("{uid}"), demo.value(1))
            .replace(QLatin1String("{folder}"), demo.value(2))
            .replace(QLatin1String("{cam}"), demo.value(3))
            .replace(QLatin1String("{image}"), QString::number(service.ports().image))
            .replace(QLatin1String("{archive}"), QString::number(service.ports().archive));
    }
    // Any name other than "image" and "archive" means the web server.
    quint16 portOf(const QString& server) const
    {
        if (server == QLatin1String("image"))
            return service.ports().image;
        if (server == QLatin1String("archive"))
            return service.ports().archive;
        return service.ports().web;
    }
    // Sends a GET if the form is null and a POST otherwise; an empty form that is not null is
    // still a POST. The target must be encoded already: fromEncoded() leaves a Latin-1 byte such
    // as %E9 as it stands, so the service gets it the way the station sends it.
    StationServiceProcess::Reply call(
        const QString& server, const QString& target, const QByteArray& form) const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl::fromEncoded(
            QStringLiteral("http://127.0.0.1:%1%2").arg(portOf(server)).arg(fill(target)).toUtf8()));
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        std::unique_ptr<QNetworkReply> reply(form.isNull()
                ? network.get(request)
                : network.post(request, fill(QString::fromUtf8(form)).toUtf8()));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
            return {};
        return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start({ QStringLiteral("--demo-account"), QStringLiteral("demo:demo123") }),
            qPrintable(service.error()));
        // The ids come from signing in to the account that the command line created. A refusal has
        // fewer fields than four, so the size is checked before the first field.
        const auto login = service.get(QStringLiteral("/login.php?user=demo&pass=demo123&key=NEW_INSTALL"));
        demo = QString::fromUtf8(login.body).split(QLatin1Char(';'));
        QCOMPARE(demo.size(), 4);
        QCOMPARE(demo.first(), QStringLiteral("OK"));
    }

    // Each row names the server, the target, the form, and the exact status and body expected.
    void answersInTheStationsFormats_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        const QByteArray get; // a null form means GET
        // The escapes %20 and %3B look like place markers to arg(). The call with two values fills
        // the two lowest numbers, %1 and %2, in one pass and leaves the higher ones alone, so the
        // password and the camera id land where they should. Filling the markers one call at a
        // time gives the same result only while no escape has a lower number.
        const QString hb = QStringLiteral(
            "/hb.php?ip=127.0.0.1&port={image}&name=My%20Cam%E9&type=53&reflector=3&ptz=0&pass=0&id={uid}&"
            "list=1"
            "&thumb=1&archive=0&localip=127.0.0.1&localport=0&numCams=2&currentCam=-1&camNames=Desk%3BGarden"
            "&password=%1&arcAddr=127.0.0.1&arcPort={archive}&camID=%2&ptzStates=0%3B0");

        QTest::newRow("sign-in") << "web"
                                 << "/login.php?user=demo&pass=demo123&key=NEW_INSTALL" << get << 200
                                 << "OK;{uid};{folder};{cam}";
        // Names are matched without regard to case, and for the same reason "Demo" counts as taken
        // further down.
        QTest::newRow("sign-in, name in another case")
            << "web"
            << "/login.php?user=DEMO&pass=demo123&key=NEW_INSTALL" << get << 200 << "OK;{uid};{folder};{cam}";
        QTest::newRow("sign-in, wrong password") << "web"
                                                 << "/login.php?user=demo&pass=demo12&key=NEW_INSTALL" << get
                                                 << 403 << "FAILED;The username or the password is wrong.";
        // Same status and same words as for a wrong password, so the answer does not tell which
        // names exist.
        QTest::newRow("sign-in, unknown user") << "web"
                                               << "/login.php?user=nobody&pass=x&key=NEW_INSTALL" << get
                                               << 403 << "FAILED;The username or the password is wrong.";
        // A missing password is a malformed request (400), not a failed sign-in (403).
        QTest::newRow("sign-in without password")
            << "web"
            << "/login.php?user=demo" << get << 400 << "FAILED;The sign-in needs a username and a password.";
        // This account stays in the shared service. The demo account was created at the start,
        // before it, and so keeps index 0 in the list of stations.
        QTest::newRow("registration") << "web"
                                      << "/register.php" << QByteArray("email=a%40b.org&pass=pw1&user=anna")
                                      << 200 << "<result>ok</result>";
        // The message repeats the name as it was typed, not as it is stored.
        QTest::newRow("registration, name taken")
            << "web"
            << "/register.php" << QByteArray("email=&pass=pw1&user=Demo") << 400
            << "The username Demo is already taken.";
        QTest::newRow("registration, punctuation")
            << "web"
            << "/register.php" << QByteArray("email=&pass=pw1&user=bad+user") << 400
            << "The username and the password may hold only letters and digits.";
        // Empty fields have a message of their own and are not reported as bad characters.
        QTest::newRow("registration, empty") << "web"
                                             << "/register.php" << QByteArray("email=&pass=&user=") << 400
                                             << "Please choose a username and a password.";
        QTest::newRow("registration by GET")
            << "web"
            << "/register.php?user=x&pass=y" << get << 405 << "Registration is sent as a form (POST).";
        // One value a line, in a fixed order: image host and port, archive host and port, then a
        // last host name.
        QTest::newRow("servers") << "web"
                                 << "/getServers.php?id={cam}" << get << 200
                                 << "127.0.0.1\n{image}\n127.0.0.1\n{archive}\nlocalhost";
        QTest::newRow("servers, unknown camera") << "web"
                                                 << "/getServers.php?id=zzz" << get << 404 << "failed";
        QTest::newRow("servers, no id") << "web"
                                        << "/getServers.php" << get << 404 << "failed";
        QTest::newRow("heartbeat") << "web" << hb.arg("demo123", "{cam}") << get << 200 << "OK";
        QTest::newRow("heartbeat, wrong password")
            << "web" << hb.arg("nope", "{cam}") << get << 403 << "wrong password";
        // The password is right and only the camera id is unknown, so this is a 404 and not the
        // 403 of the row above.
        QTest::newRow("heartbeat, unknown station")
            << "web" << hb.arg("demo123", "zzz") << get << 404 << "unknown station";
        QTest::newRow("reachability, unknown camera") << "web"
                                                      << "/testconn.php?id=zzz" << get << 404 << "error";
        QTest::newRow("unknown page")
            << "web"
            << "/nothing.php" << get << 404 << "<!doctype html><title>Not found</title><p>Not found.</p>\n";
        // Expects 0, so this table has to run before the test that fills the archive; Qt Test
        // keeps the order of declaration.
        QTest::newRow("archive count")
            << "archive"
            << "/webcams2/ArchiveStats?id={folder}&path=webcams&cmd=IMG_COUNT" << get << 200 << "0";
        QTest::newRow("archive count, unknown folder")
            << "archive"
            << "/webcams2/ArchiveStats?id=zzz&path=webcams&cmd=IMG_COUNT" << get << 404 << "unknown folder";
        QTest::newRow("archive, unknown command")
            << "archive"
            << "/webcams2/ArchiveStats?id={folder}&path=webcams&cmd=DROP" << get << 400 << "unknown command";
        QTest::newRow("reflector by GET")
            << "image"
            << "/webcams2/Reflector" << get << 405 << "frames are sent with POST\n";
        // call() sends its forms as application/x-www-form-urlencoded, so this is a POST with the
        // wrong type of body and is refused before its fields matter.
        QTest::newRow("reflector, a plain form")
            << "image"
            << "/webcams2/Reflector" << QByteArray("id=x") << 415 << "the upload is not a multipart form\n";
        // The same path with the same folder answers on the archive server. Each port serves only
        // its own endpoints.
        QTest::newRow("no archive on the image server")
            << "image"
            << "/webcams2/ArchiveStats?id={folder}&cmd=IMG_COUNT" << get << 404 << "not found\n";
    }
    void answersInTheStationsFormats()
    {
        QFETCH(QString, server);
        QFETCH(QString, target);
        QFETCH(QByteArray, form);
        QFETCH(int, status);
        QFETCH(QString, body);
        const auto reply = call(server, target, form);
        // The body comes first because a mismatch there prints the service's own message, which
        // says more than a status.
        QCOMPARE(QString::fromUtf8(reply.body), fill(body));
        QCOMPARE(reply.status, status);
    }

    void recordsTheHeartbeatWithoutThePassword()
    {
        // The name is sent in Latin-1: %E9 must be stored as the letter é. The password is right,
        // so it has been checked before it is dropped from the record.
        QVERIFY(call("web",
                    QStringLiteral("/hb.php?name=My%20Cam%E9&id={uid}&localport=0&camNames=Desk%3BGarden"
                                   "&password=demo123&camID={cam}"),
                    QByteArray())
                    .status
            == 200);
        const QJsonObject station = service.state().value("stations").toArray().at(0).toObject();
        QCOMPARE(station.value("cameraId").toString(), demo.value(3));
        const QJsonObject fields = station.value("heartbeatFields").toObject();
        QCOMPARE(fields.value("name").toString(), QStringLiteral("My Cam\u00e9"));
        QCOMPARE(fields.value("camNames").toString(), QStringLiteral("Desk;Garden"));
        QVERIFY(!fields.contains("password"));
        QFile stations(service.dataDirectory() + "/stations.json");
        QVERIFY(stations.open(QIODevice::ReadOnly));
        // The file on disk is searched as well, since the state shown to the page could leave the
        // password out while the file kept it.
        QVERIFY(!stations.readAll().contains("demo123"));
        QCOMPARE(station.value("peer").toString(), QStringLiteral("127.0.0.1"));
    }

    // Each row is one upload that must be refused, with the status that says why.
    void keepsTheLatestGoodLiveFrame_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("withFrame");
        QTest::addColumn<int>("status");
        QTest::newRow("not a jpeg") << "{folder}" << QByteArray("GIF89a not a jpeg") << true << 415;
        // The first 300 bytes start like a JPEG but the rest is missing, so a look at the opening
        // bytes alone would accept it.
        QTest::newRow("cut-off jpeg") << "{folder}" << testJpeg(9).left(300) << true << 415;
        QTest::newRow("unknown folder") << "nosuchfolder" << testJpeg(1) << true << 404;
        QTest::newRow("no frame") << "{folder}" << QByteArray() << false << 400;
        // Starts as a real JPEG and ends with the JPEG end marker FF D9. With 2,097,152 filler
        // bytes added to the image it is just over 2 MiB, so size is the ground for refusal.
        QTest::newRow("frame over 2 MiB")
            << "{folder}" << testJpeg(2) + QByteArray(2 * 1024 * 1024, 'x') + "\xff\xd9" << true << 413;
        // This is no JPEG either, but the answer is 413 and not 415: the size is judged before the
        // content.
        QTest::newRow("body over the limit") << "{folder}" << QByteArray(3 * 1024 * 1024, 'x') << true << 413;
    }
    void keepsTheLatestGoodLiveFrame()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, frame);
        QFETCH(bool, withFrame);
        QFETCH(int, status);
        const QByteArray good = testJpeg(200);
        // The good frame is uploaded anew for each row, so every row stands alone. Its seed
        // differs from those in the table, so a refused frame that was stored all the same would
        // show.
        QCOMPARE(upload(service.ports().image, "/webcams2/Reflector", demo.value(2), good).status, 200);
        QCOMPARE(upload(service.ports().image, "/webcams2/Reflector", fill(folder), frame, withFrame).status,
            status);
        const auto live = service.get(QStringLiteral("/api/live?cam=%1").arg(demo.value(3)));
        QCOMPARE(live.status, 200);
        // Compares byte for byte: the service hands the frame on as it came and does not encode it
        // again.
        QCOMPARE(live.body, good);
    }

    void archivesAtMost288FramesAndCleans()
    {
        const quint16 port = service.ports().archive;
        // Two frames more than the limit of 288. The count must stop there, and the latest frame
        // must be number 289, so the excess is taken from the older ones and new uploads are not
        // turned away.
        for (int i = 0; i < 290; ++i)
            QCOMPARE(upload(port, "/webcams2/Archive", demo.value(2), testJpeg(i)).status, 200);
        QCOMPARE(call("archive", "/webcams2/ArchiveStats?id={folder}&path=webcams&cmd=IMG_COUNT", {}).body,
            QByteArray("288"));
        QCOMPARE(service.get(QStringLiteral("/api/archive?cam=%1&frame=latest").arg(demo.value(3))).body,
            testJpeg(289));
        // A refused upload must neither be counted nor push out a stored frame, so the count is
        // asked for again.
        QCOMPARE(upload(port, "/webcams2/Archive", demo.value(2), "not a jpeg").status, 415);
        QCOMPARE(call("archive", "/webcams2/ArchiveStats?id={folder}&path=webcams&cmd=IMG_COUNT", {}).body,
            QByteArray("288"));
        const auto admin = call("web", "/arcAdmin.php?id={folder}&path=webcams&camID={cam}", {});
        QCOMPARE(admin.status, 200);
        QVERIFY(admin.body.contains("288 image(s) archived (limit 288)"));
        // The empty braces pass a null form, so this command goes by GET, like the count.
        QCOMPARE(call("archive", "/webcams2/ArchiveStats?id={folder}&path=webcams&cmd=CLEAN", {}).body,
            QByteArray("OK"));
        QCOMPARE(call("archive", "/webcams2/ArchiveStats?id={folder}&path=webcams&cmd=IMG_COUNT", {}).body,
            QByteArray("0"));
        // The folder is right but the camera id does not belong to it, so the two must match.
        QCOMPARE(call("web", "/arcAdmin.php?id={folder}&path=webcams&camID=other", {}).status, 404);
    }

    void servesThePages()
    {
        // One telling phrase per page is enough to show that the right one is served.
        QVERIFY(service.get(QStringLiteral("/")).body.contains("<title>Station service</title>"));
        QVERIFY(service.get(QStringLiteral("/page.js")).body.contains("/api/state"));
        QVERIFY(service.get(QStringLiteral("/reminder.htm")).body.contains("Forgotten password"));
        QVERIFY(service.get(QStringLiteral("/terms.htm")).body.contains("Terms of use"));
        QVERIFY(service.get(QStringLiteral("/support.html")).body.contains("Support"));
    }

    void refusesAHostileRequestAndStaysUp()
    {
        // A bare socket, so that the bytes go out just as written.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, service.ports().web);
        // Written before the connection is up; the socket keeps the data and sends it once the
        // event loop runs. The request line alone is over 9000 bytes, which the service must
        // answer with 431, the status for header fields that are too large.
        socket.write("GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n");
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The service may close the connection after its answer. What has been read by
                // then stays in answer, so the loop can still find the blank line that ends the
                // headers.
                if (socket.isOpen())
                    answer += socket.readAll();
                return answer.contains("\r\n\r\n");
            },
            10000));
        QVERIFY(answer.startsWith("HTTP/1.1 431"));
        // A normal request afterwards shows that the server still answers, not just that the
        // process exists.
        QCOMPARE(service.get(QStringLiteral("/getServers.php?id=zzz")).body, QByteArray("failed"));
        QVERIFY(service.isRunning());
    }
};

// No display is needed: QImage works without a GUI application, and the event loop is there for
// the network calls.
QTEST_GUILESS_MAIN(TestStationServiceEndpoints)
#include "tst_StationServiceEndpoints.moc"
