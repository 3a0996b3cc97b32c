#include "LogCapture.h"
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"

#include <QtTest>

class TestCameraData : public QObject {
    Q_OBJECT

    static DeviceMoniker camera(const QString& name)
    {
        return { QStringLiteral("video"), name + "-serial", name };
    }

private slots:
    void decodesTheStoredForm_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("expected"); // -1: left unset
        QTest::addColumn<QString>("line");
        QTest::newRow("nil") << false << QByteArray() << 0
                             << "CameraData: decodeMonikerArchive: Data is nil create new array.";
        QTest::newRow("empty") << true << QByteArray() << 0
                               << "CameraData: decodeMonikerArchive: Data is empty create new array.";
        QTest::newRow("two") << true << CameraData::encodeMonikers({ camera("A"), camera("B") }) << 2
                             << "CameraData: decodeMonikerArchive: Data length is "
                + QString::number(CameraData::encodeMonikers({ camera("A"), camera("B") }).size());
        QTest::newRow("garbage") << true << QByteArray("\x01\x02not json") << -1
                                 << "CameraData: decodeMonikerArchive: Data length is 10";
        QTest::newRow("object, not a list") << true << QByteArray("{\"id\":\"x\"}") << -1
                                            << "CameraData: decodeMonikerArchive: Data length is 10";
    }
    void decodesTheStoredForm()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, data);
        QFETCH(int, expected);
        QFETCH(QString, line);
        TestPlatform test;
        CameraData cameras(*test.settings);
        LogCapture log;
        cameras.decodeMonikerArchive(present ? std::optional<QByteArray>(data) : std::nullopt);
        QVERIFY(log.contains(
            QStringLiteral("CameraData: decodeMonikerArchive: Decoding data to NSMutableArray")));
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
        if (expected < 0)
            QVERIFY(!cameras.deviceMonikers);
        else
            QCOMPARE(cameras.deviceMonikers->size(), expected);
    }

    void aStoredListComesBackInOrder()
    {
        TestPlatform test;
        CameraData cameras(*test.settings);
        cameras.deviceMonikers = DeviceMonikerList { camera("Front"), camera("Back") };
        LogCapture log;
        cameras.encodeMonikerArchive();
        QVERIFY(log.contains(QStringLiteral("CameraData: encodeMonikerArchive: Encoding NSMutableArray to "
                                            "NSData for user default storage.")));
        QVERIFY(test.settings->flush());

        SettingsStore reopened(test.settingsPath());
        CameraData restored(reopened);
        restored.decodeMonikerArchive(reopened.data(Keys::SETTS_DEVICE_MONIKERS));
        QCOMPARE(restored.deviceMonikers->size(), 2);
        QCOMPARE(restored.deviceMonikers->at(0), camera("Front"));
        QCOMPARE(restored.deviceMonikers->at(1).displayName, QStringLiteral("Back"));
    }

    void addNewDeviceAppendsToTheThreeLists()
    {
        TestPlatform test;
        CameraData cameras(*test.settings);
        LogCapture log;
        cameras.addNewDevice({ { Keys::SETTS_DEV_NAME, QStringLiteral("My Cam") },
            { Keys::SETTS_DEV_MONIKER, QVariant::fromValue(camera("Front")) } });
        QCOMPARE(cameras.mydevices, QStringList { QStringLiteral("My Cam") });
        QCOMPARE(cameras.deviceMonikers->size(), 1);
        QCOMPARE(cameras.deviceMonikers->front(), camera("Front"));
        QCOMPARE(cameras.deviceStates, QStringList { QStringLiteral("0") });
        QCOMPARE(cameras.numCams(), 1);
        QCOMPARE(log.lines().filter(QStringLiteral("CameraData: addNewDevice: ")).size(), 1);
    }

    void heartbeatTexts_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("heartbeatNames");
        QTest::addColumn<QString>("heartbeatStates");
        QTest::newRow("two") << QStringList { "Front", "Back" } << QStringList { "0", "0" } << "Front;Back"
                             << "0;0";
        QTest::newRow("semicolon passes") << QStringList { "A;B" } << QStringList { "0" } << "A;B"
                                          << "0";
        QTest::newRow("stored states unused") << QStringList { "A", "B" } << QStringList { "7", "x" } << "A;B"
                                              << "0;0";
        QTest::newRow("empty") << QStringList {} << QStringList {} << ""
                               << "";
    }
    void heartbeatTexts()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, states);
        QFETCH(QString, heartbeatNames);
        QFETCH(QString, heartbeatStates);
        TestPlatform test;
        CameraData cameras(*test.settings);
        cameras.mydevices = names;
        cameras.deviceStates = states;
        LogCapture log;
        QCOMPARE(cameras.heartbeatNames(), heartbeatNames);
        QCOMPARE(cameras.heartbeatStates(), heartbeatStates);
        QVERIFY(log.contains("CameraData: heartbeatNames: " + heartbeatNames));
        QVERIFY(log.contains("CameraData: heartbeatStates: " + heartbeatStates));
    }
};

// Starts the tests with a QCoreApplication and no GUI. The include below is needed because a
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCameraData)
#include "tst_CameraData.moc"
