/*
 * Runs the preferences controller on a TestPlatform and checks what it leaves behind: settings,
 * posted notifications, HTTP requests, alerts and opened pages. Each test builds its own Fixture,
 * which wires the controller to the platform and records what the controller posts. The usual path
 * is windowDidBecomeKey() to load the settings into the form, then changes made directly on the
 * widgets, then a save or action method, then the checks. That order matters, because loading
 * again throws unsaved edits away. HTTP replies come only when a test finishes or fails the last
 * request, so the state between request and reply can be checked too.
 */
#include "LogCapture.h"
#include "TestPlatform.h"

#include "platform/Keys.h"
#include "ui/PreferencesController.h"
#include "ui/TextSheet.h"
#include "ui_PreferencesWindow.h"

#include <QtTest>

using namespace Keys;

class TestPreferencesController : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared first so that it is destroyed last: the controller built on test.platform() is
        // gone before the platform is.
        TestPlatform test;
        int wizardsOpened = 0;
        std::vector<Notification> posted;
        // Only the address is used, to identify this observer to the bus; the value is never read.
        int observer = 0;
        // A pointer, because the controller can be built only in the constructor's body, after the
        // settings have been prepared.
        std::unique_ptr<PreferencesController> controller;

        // Whatever prepare stores is in the settings before the controller exists, so the
        // controller finds it there from its first read.
        explicit Fixture(const std::function<void(SettingsStore&)>& prepare = {})
        {
            if (prepare)
                prepare(*test.settings);
            // Only these five names are recorded. Other notifications that a test posts itself,
            // such as NOTIF_CAM_ADD2, never show up in posted. The callback holds this, so a
            // Fixture has to stay where it was built.
            for (const char* name :
                { NOTIF_HEARTBEAT, NOTIF_ARCHIVE, NOTIF_CAM_ADD, NOTIF_CAM_DELETE, NOTIF_CAM_EDIT })
                test.bus.addObserver(&observer, name, [this](const Notification& n) { posted.push_back(n); });
            controller
                = std::make_unique<PreferencesController>(test.platform(), [this] { ++wizardsOpened; });
        }
        Ui::PreferencesWindow& ui() { return controller->form(); }
        // Names in the order they were posted, repeats included, so comparing with a list of one
        // name also proves that nothing else on the watch list was sent.
        QStringList postedNames() const
        {
            QStringList names;
            for (const auto& n : posted)
                names << n.name;
            return names;
        }
        // May be called after the controller is built: the next windowDidBecomeKey() picks the
        // values up and asks the server for statistics. They come back in the address as
        // archive.test:81 and id=F1.
        void withArchiveServer()
        {
            test.settings->setValue(SETTS_ARCHIVE_SERVER, "archive.test");
            test.settings->setValue(SETTS_ARCHIVE_PORT, "81");
            test.settings->setValue(SETTS_FOLDER, "F1");
        }
    };

    // Lives as long as the test object, and the folder is removed with it.
    QTemporaryDir configHome;
    const QColor onColour { 0x2e, 0xa0, 0x43 };
    const QColor offColour { 0x70, 0x70, 0x70 };
    // The colour of the archive switch's track, just inside its top edge, clear of knob and word.
    static QColor switchColour(Fixture& f)
    {
        // The middle is worked out from the picture's own width, as a pixmap can have other pixel
        // dimensions than the size asked for.
        const QSize size = f.ui().butArchive->iconSize();
        const QImage picture = f.ui().butArchive->icon().pixmap(size).toImage();
        return picture.pixelColor(picture.width() / 2, 2);
    }

private slots:
    // The autostart entry is written under a folder of the test's own.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8()); }

    void freshSettingsFillTheBroadcasterPane()
    {
        Fixture f;
        // Read before anything is loaded, so these are the choices made in the form's layout. With
        // no stored index, loading has to leave them as they are.
        const int layoutCategory = f.ui().cboCategory->currentIndex();
        const int layoutRate = f.ui().cboArcRate->currentIndex();
        f.controller->windowDidBecomeKey();
        QCOMPARE(f.ui().txtName->text(), QStringLiteral("My Webcam"));
        QVERIFY(f.ui().chkLiveList->isChecked());
        QVERIFY(f.ui().chkLiveThumb->isChecked());
        QVERIFY(!f.ui().chkSecure->isChecked());
        QVERIFY(!f.ui().chkStamp->isChecked());
        QVERIFY(!f.ui().chkStartAtLogin->isChecked());
        QVERIFY(!f.ui().chkKeepInTray->isChecked());
        QCOMPARE(f.ui().cboCategory->currentIndex(), layoutCategory);
        QCOMPARE(f.ui().cboArcRate->currentIndex(), layoutRate);
        QCOMPARE(f.ui().lblArchiveState->text(), QStringLiteral("Archive is off"));
        QCOMPARE(switchColour(f), offColour);
        QCOMPARE(f.test.http.count(), 0); // no archive server known yet
    }

    void statisticsReplyFillsTheLabelWhole()
    {
        Fixture f;
        f.withArchiveServer();
        LogCapture log;
        f.controller->windowDidBecomeKey();
        QCOMPARE(f.test.http.count(), 1);
        QCOMPARE(f.test.http.last().url.toString(),
            QStringLiteral("http://archive.test:81/webcams2/ArchiveStats?id=F1&path=webcams&cmd=IMG_COUNT"));
        // The body goes into the label untrimmed: the leading space and the line break of " 12\n"
        // are both expected in the text.
        f.test.http.finishLast(" 12\n", 500);
        QCOMPARE(
            f.ui().lblArchiveStatus->text(), QStringLiteral("You have  12\n image(s) archived (limit 288)"));
        // In the log the line break is written as a backslash and an n, which keeps the message on
        // one line.
        QVERIFY(log.contains("PreferencesController: statsRequestFinished: Stats request - You have  12\\n "
                             "image(s) archived (limit 288)."));
    }

    // After a failure the error flag stays set, and the second windowDidBecomeKey() sends nothing:
    // still one request and one alert, so the user isn't told again on each return to the window.
    void failedStatisticsAreNotRepeated()
    {
        Fixture f;
        f.withArchiveServer();
        f.controller->windowDidBecomeKey();
        f.test.http.failLast("Host unreachable");
        QCOMPARE(f.test.alerts.shown.size(), std::size_t(1));
        QVERIFY(f.controller->archiveStatsError());
        f.controller->windowDidBecomeKey();
        QCOMPARE(f.test.http.count(), 1);
        QCOMPARE(f.test.alerts.shown.size(), std::size_t(1));
    }

    // Request 1 asks for statistics and fails, which sets the error. Request 2 is the clean, sent
    // in spite of it. When it finishes, the error is cleared but no statistics are fetched yet;
    // the next windowDidBecomeKey() sends request 3.
    void cleanRequestIsSentRegardlessAndClearsTheError()
    {
        Fixture f;
        f.withArchiveServer();
        f.controller->windowDidBecomeKey();
        f.test.http.failLast();
        f.controller->clearArchive();
        QCOMPARE(f.test.http.last().url.query(), QStringLiteral("id=F1&path=webcams&cmd=CLEAN"));
        f.test.http.finishLast("");
        QCOMPARE(f.test.http.count(), 2); // the check inside still saw the error
        QVERIFY(!f.controller->archiveStatsError());
        f.controller->windowDidBecomeKey();
        QCOMPARE(f.test.http.count(), 3);
    }

    void archiveSwitchIsStoredOnlyBySaving()
    {
        Fixture f;
        f.controller->windowDidBecomeKey();
        f.controller->switchArchiveState();
        QCOMPARE(f.ui().lblArchiveState->text(), QStringLiteral("Archive is on"));
        // The switch reads as the label does: green and pushed on.
        QCOMPARE(switchColour(f), onColour);
        QCOMPARE(f.ui().butArchive->property("switchState").toString(), QStringLiteral("on"));
        f.controller->switchArchiveState();
        // Asks whether the key exists at all, since a stored "off" and a missing value could read
        // the same.
        QVERIFY(!f.test.settings->contains(SETTS_ARCHIVE));
        f.controller->switchArchiveState();
        // The third switch left the archive on in the controller alone. Loading takes the state
        // from the settings again, where nothing was stored, so it is off.
        f.controller->windowDidBecomeKey(); // unsaved change discarded
        QVERIFY(!f.controller->archiveState());
    }

    // The rate can't be worked out from the index: 2 gives 20 and 3 stands for 30, but 4 gives 35
    // and not 40.
    void savingTheArchivePaneStoresTheRate_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("storedIndex");
        QTest::addColumn<int>("storedRate");
        QTest::newRow("third rate") << 2 << 2 << 20;
        QTest::newRow("last rate is 35") << 4 << 4 << 35;
        // An index of -1 is a combo box with nothing chosen. The pair 3 and 30 that the test
        // stored beforehand must survive the save.
        QTest::newRow("no rate keeps the stored one") << -1 << 3 << 30;
    }
    void savingTheArchivePaneStoresTheRate()
    {
        QFETCH(int, index);
        QFETCH(int, storedIndex);
        QFETCH(int, storedRate);
        Fixture f([](SettingsStore& s) {
            s.setValue(SETTS_ARCHIVE_RATE_INDEX, 3);
            s.setValue(SETTS_ARCHIVE_RATE, 30);
        });
        f.controller->windowDidBecomeKey();
        f.controller->switchArchiveState();
        // Set after loading, which fills the form from the stored settings.
        f.ui().cboArcRate->setCurrentIndex(index);
        f.controller->saveArchiveSettings();
        QCOMPARE(f.test.settings->intValue(SETTS_ARCHIVE_RATE_INDEX), storedIndex);
        QCOMPARE(f.test.settings->intValue(SETTS_ARCHIVE_RATE), storedRate);
        QVERIFY(f.test.settings->boolValue(SETTS_ARCHIVE));
        // One save posts one notification, and the broadcaster's heartbeat isn't among it.
        QCOMPARE(f.postedNames(), QStringList { NOTIF_ARCHIVE });
    }

    void savingTheBroadcasterPane()
    {
        Fixture f;
        f.controller->windowDidBecomeKey();
        // Edits start from the loaded defaults: the name was "My Webcam", the live list was
        // checked and the stamp unchecked, so each of these values really changes.
        f.ui().txtName->setText("Garden");
        f.ui().cboCategory->setCurrentIndex(3);
        f.ui().chkLiveList->setChecked(false);
        f.ui().chkStamp->setChecked(true);
        f.controller->saveBroadcasterSettings();
        QCOMPARE(f.test.settings->text(SETTS_CAM_NAME), QStringLiteral("Garden"));
        QCOMPARE(f.test.settings->intValue(SETTS_CATEGORY), 3);
        QCOMPARE(f.test.settings->value(SETTS_LIVE_LIST).toInt(), 0);
        QCOMPARE(f.test.settings->value(SETTS_STAMP).toInt(), 1);
        QCOMPARE(f.postedNames(), QStringList { NOTIF_HEARTBEAT });
    }

    void startAtLoginWritesAndRemovesTheAutostartEntry()
    {
        Fixture f;
        // This path has to return in the entry's command line, so that a start at login uses the
        // same settings file.
        f.test.config.settingsFile = f.test.settingsPath();
        // Lies under the folder that initTestCase() put into XDG_CONFIG_HOME; without that the
        // entry would go to the user's real configuration.
        const QString entry = configHome.filePath(QStringLiteral("autostart/org.zelvanor.Zelvanor.desktop"));
        f.controller->windowDidBecomeKey();
        f.ui().chkStartAtLogin->setChecked(true);
        f.ui().chkKeepInTray->setChecked(true);
        f.controller->saveBroadcasterSettings();
        QVERIFY(f.test.settings->boolValue(SETTS_START_AT_LOGIN));
        QVERIFY(f.test.settings->boolValue(SETTS_KEEP_IN_TRAY));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The line break right after the closing quote means that the quoted path is the last
        // argument on its line.
        QVERIFY2(text.contains(QStringLiteral(" \"--settings\" \"%1\"\n").arg(f.test.settingsPath())),
            qPrintable(text));
        file.close();

        // The second half starts from what was stored: the box comes back checked, and saving it
        // unchecked deletes the file again.
        f.controller->windowDidBecomeKey();
        QVERIFY(f.ui().chkStartAtLogin->isChecked());
        f.ui().chkStartAtLogin->setChecked(false);
        f.controller->saveBroadcasterSettings();
        QVERIFY(!f.test.settings->boolValue(SETTS_START_AT_LOGIN));
        QVERIFY(!QFile::exists(entry));
        // An alert would mean that writing or removing the entry had reported a problem.
        QVERIFY(f.test.alerts.shown.empty());
    }

    void deletingTheOnlyRow()
    {
        Fixture f([](SettingsStore& s) { s.setValue(SETTS_DEVICES, QStringList { "Desk" }); });
        f.controller->windowDidBecomeKey();
        f.ui().tblCams->selectRow(0);
        // Refused first: the question names the camera, but nothing is posted and the row stays.
        f.test.alerts.confirmAnswer = false;
        f.controller->deleteCam();
        QCOMPARE(f.test.alerts.shown.size(), std::size_t(1));
        QVERIFY(f.test.alerts.shown.front().question);
        QVERIFY(f.test.alerts.shown.front().message.contains(QLatin1String("Desk")));
        QVERIFY(f.posted.empty());
        QCOMPARE(f.ui().tblCams->rowCount(), 1);
        f.test.alerts.confirmAnswer = true;
        // The row isn't selected again, so this also shows that a refusal keeps the selection.
        f.controller->deleteCam();
        QCOMPARE(f.postedNames(), QStringList { NOTIF_CAM_DELETE });
        // The payload carries both the name and the row the camera had before it was removed.
        const QVariantMap payload = f.posted.front().object.toMap();
        QCOMPARE(payload.value(SETTS_DEV_NAME).toString(), QStringLiteral("Desk"));
        QCOMPARE(payload.value(SETTS_DEV_INDEX).toInt(), 0);
        QCOMPARE(f.ui().tblCams->rowCount(), 0);
        f.controller->deleteCam(); // nothing selected any more
        QCOMPARE(f.posted.size(), std::size_t(1));
    }

    // An empty name is accepted: row 1 stays in the table with "" as its name and isn't dropped,
    // and the notification tells the row by its index.
    void renamingToAnEmptyName()
    {
        Fixture f([](SettingsStore& s) { s.setValue(SETTS_DEVICES, QStringList { "Desk", "Garden" }); });
        f.controller->windowDidBecomeKey();
        f.ui().tblCams->selectRow(1);
        // Opens the sheet for the selected row; saveCameraName() then takes the name from the
        // sheet's field and closes it.
        f.controller->editCam();
        QVERIFY(f.controller->editSheet()->isVisible());
        f.controller->editSheet()->field()->setText("");
        f.controller->saveCameraName();
        const QVariantMap payload = f.posted.back().object.toMap();
        QCOMPARE(f.posted.back().name, QString(NOTIF_CAM_EDIT));
        QCOMPARE(payload.value(SETTS_DEV_NAME).toString(), QString());
        QCOMPARE(payload.value(SETTS_DEV_INDEX).toInt(), 1);
        QCOMPARE(f.controller->cameraNames(), (QStringList { "Desk", "" }));
        QVERIFY(!f.controller->editSheet()->isVisible());
    }

    // NOTIF_CAM_ADD2 adds a row and is passed on as NOTIF_CAM_ADD. NOTIF_CAM_ADD3 adds a row too
    // but passes nothing on, so the count of posted stays at 1.
    void cameraTableFollowsTheNotifications()
    {
        Fixture f;
        const QVariantMap payload { { SETTS_DEV_NAME, "Porch" } };
        f.test.bus.post(NOTIF_CAM_ADD2, payload);
        QCOMPARE(f.postedNames(), QStringList { NOTIF_CAM_ADD });
        QCOMPARE(f.posted.front().object.toMap().value(SETTS_DEV_NAME).toString(), QStringLiteral("Porch"));
        f.test.bus.post(NOTIF_CAM_ADD3, QVariantMap { { SETTS_DEV_NAME, "My Cam" } });
        QCOMPARE(f.controller->cameraNames(), (QStringList { "Porch", "My Cam" }));
        QCOMPARE(f.posted.size(), std::size_t(1));
        f.test.settings->setValue(SETTS_DEVICES, QStringList { "Stored" });
        // Clearing reloads the table from the stored devices: "Porch" and "My Cam", which were
        // never stored here, give way to "Stored".
        f.test.bus.post(NOTIF_CAM_CLEAR);
        QCOMPARE(f.controller->cameraNames(), QStringList { "Stored" });
    }

    void visitorPasswordSheetStoresWhatWasTyped()
    {
        Fixture f([](SettingsStore& s) { s.setValue(SETTS_PASSWORD, "old"); });
        f.controller->setVisitorPassword();
        QVERIFY(f.controller->editPassSheet()->field()->text().isEmpty());
        // The field was left untouched, so the empty text replaces "old": the sheet has no notion
        // of keeping the previous password.
        f.controller->saveMyPassSheet();
        QCOMPARE(f.test.settings->text(SETTS_PASSWORD), QString());
        QVERIFY(f.posted.empty());
    }

    void passwordAdminShowsTheStoredPassword()
    {
        Fixture f([](SettingsStore& s) { s.setValue(SETTS_PASSWORD, "s3cret"); });
        f.controller->showPassword();
        QCOMPARE(f.test.alerts.shown.size(), std::size_t(1));
        QCOMPARE(f.test.alerts.shown[0].message, QStringLiteral("Password Admin"));
        QCOMPARE(f.test.alerts.shown[0].informativeText, QStringLiteral("Your password is - s3cret"));
    }

    void archiveAdminOpensTheServicePage()
    {
        Fixture f([](SettingsStore& s) {
            s.setValue(SETTS_FOLDER, "F1");
            s.setValue(SETTS_CAM_ID, "77");
        });
        // The folder becomes id and the camera's id becomes camID. No archive server is set here,
        // so the page's host doesn't come from that setting.
        f.controller->archiveAdmin();
        QCOMPARE(f.test.browser.opened.size(), std::size_t(1));
        QCOMPARE(f.test.browser.opened[0].toString(),
            QStringLiteral("http://service.test/arcAdmin.php?id=F1&path=webcams&camID=77"));
        // Adding a camera runs the callback given to the controller's constructor, which the
        // fixture counts.
        f.controller->addCam();
        QCOMPARE(f.wizardsOpened, 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPreferencesController)
#include "tst_PreferencesController.moc"
