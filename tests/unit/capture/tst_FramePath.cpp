// The frame path answers the bus's two frame requests itself, each with a
// JPEG for the sink of the client that asked, and stops answering once gone.
#include "capture/FramePath.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"

#include "TestFrames.h"
#include "TestPlatform.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The path is declared last and so destroyed first, before the bus and scheduler it uses and the
// vectors its sinks write to.
struct Harness {
    TestPlatform test;
    TimestampText timestamp;
    std::vector<QByteArray> live;
    std::vector<QByteArray> archive;
    std::unique_ptr<FramePath> path;

    Harness()
    {
        FramePath::Sinks sinks;
        sinks.liveImage = [this](const QByteArray& jpeg) { live.push_back(jpeg); };
        sinks.archive = [this](const QByteArray& jpeg) { archive.push_back(jpeg); };
        path = std::make_unique<FramePath>(
            FramePath::Environment { *test.settings, test.bus, test.scheduler, timestamp, QRectF(0, 0, 320, 240) },
            std::move(sinks));
    }
};
} // namespace

class TestFramePath : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a request and the number of pictures expected in either sink, so a picture
    // sent to both sinks fails as well.
    void eachRequestReachesItsOwnSink_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("archive");
        QTest::newRow("live image") << QString::fromLatin1(Keys::NOTIF_REQ_IMG) << 1 << 0;
        QTest::newRow("archive") << QString::fromLatin1(Keys::NOTIF_REQ_ARC_IMG) << 0 << 1;
    }
    void eachRequestReachesItsOwnSink()
    {
        QFETCH(QString, request);
        QFETCH(int, live);
        QFETCH(int, archive);
        Harness h;
        // Larger than the output, so the size check below also shows that the picture is scaled
        // down.
        h.path->currentFrame().swap(TestFrames::gradient(640, 480));
        h.test.bus.post(request);
        // The post only starts the 200 ms delay; nothing is delivered from inside it.
        QCOMPARE(int(h.live.size() + h.archive.size()), 0);
        h.test.scheduler.advance(200ms);
        QCOMPARE(int(h.live.size()), live);
        QCOMPARE(int(h.archive.size()), archive);
        // front() is valid here because a failed count above would already have left the test.
        const QByteArray& jpeg = live ? h.live.front() : h.archive.front();
        QCOMPARE(TestFrames::decodeJpeg(jpeg).size(), QSize(320, 240));
        // The frame and stamp have not changed, so the local picture has the same bytes as the
        // delivered one.
        QCOMPARE(*h.path->captureImageData(), jpeg);
    }
    void aPathThatIsGoneAnswersNoMore()
    {
        Harness h;
        // The bus, scheduler and sinks live on, so a subscription left behind would be reached by
        // the posts below.
        h.path.reset();
        h.test.bus.post(QString::fromLatin1(Keys::NOTIF_REQ_IMG));
        h.test.bus.post(QString::fromLatin1(Keys::NOTIF_REQ_ARC_IMG));
        h.test.scheduler.advance(1s);
        QVERIFY(h.live.empty() && h.archive.empty());
    }
};

QTEST_MAIN(TestFramePath)
#include "tst_FramePath.moc"
