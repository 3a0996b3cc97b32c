// The mask editor in the preferences' camera pane: a drag adds a mask to the
// camera shown, a click selects one, Delete or the button removes it; every
// change goes to the camera list at once. The editor draws on the preview's picture.
#include "TestPlatform.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "ui/MaskEditor.h"
#include "ui/PreferencesController.h"
#include "ui_PreferencesWindow.h"

#include <QtTest>

using namespace Keys;

class TestMaskEditor : public QObject {
    Q_OBJECT

    struct Fixture {
        TestPlatform test;
        std::vector<QVariantMap> edits;
        int observer = 0;
        std::unique_ptr<PreferencesController> controller;

        Fixture()
        {
            // Two cameras; the first already hides its top left quarter.
            test.settings->setValue(SETTS_DEVICES, QStringList { "Garden", "Porch" });
            test.settings->setValue(SETTS_DEVICE_MONIKERS,
                CameraData::encodeMonikers(
                    { { "video", "garden-serial", "Garden" }, { "video", "porch-serial", "Porch" } },
                    { { QRectF(0, 0, 0.5, 0.5) }, {} }));
            test.bus.addObserver(&observer, NOTIF_CAM_MASKS,
                [this](const Notification& n) { edits.push_back(n.object.toMap()); });
            controller = std::make_unique<PreferencesController>(test.platform(), [] {});
            controller->preferencesWindow()->show();
            controller->windowDidBecomeKey();
            controller->switchToAddCams();
        }
        ~Fixture() { test.bus.removeObserver(&observer); }
        Ui::PreferencesWindow& ui() { return controller->form(); }
        MaskEditor& editor() { return *ui().maskEditor; }
        // The editor's point at a place of the picture (0..1 each way).
        QPoint at(double x, double y)
        {
            const QRect area = editor().pictureArea();
            return QPoint(area.x() + static_cast<int>(x * area.width()),
                area.y() + static_cast<int>(y * area.height()));
        }
        void drag(QPointF from, QPointF to)
        {
            QTest::mousePress(&editor(), Qt::LeftButton, {}, at(from.x(), from.y()));
            QTest::mouseRelease(&editor(), Qt::LeftButton, {}, at(to.x(), to.y()));
        }
        void click(double x, double y) { QTest::mouseClick(&editor(), Qt::LeftButton, {}, at(x, y)); }
        QVariantList lastMasks() const { return edits.back().value(SETTS_DEV_MASKS).toList(); }
    };

    static bool near(const QRectF& one, const QRectF& other)
    {
        const double slack = 0.02;
        return std::abs(one.x() - other.x()) < slack && std::abs(one.y() - other.y()) < slack
            && std::abs(one.width() - other.width()) < slack
            && std::abs(one.height() - other.height()) < slack;
    }

private slots:
    void initTestCase() { QVERIFY(QTest::qWaitForWindowExposed(Fixture().controller->preferencesWindow())); }

    void theFirstCamerasStoredMasksAreShown()
    {
        Fixture f;
        QVERIFY(f.ui().maskEditor->isVisible());
        QCOMPARE(f.editor().masks(), PrivacyMaskList { QRectF(0, 0, 0.5, 0.5) });
        QVERIFY(f.ui().lblMasks->text().contains(QStringLiteral("Garden")));
        QVERIFY(!f.ui().butRemoveMask->isEnabled());
    }

    void aDragAddsAMaskToTheCameraShown()
    {
        Fixture f;
        f.drag({ 0.75, 0.75 }, { 0.5, 0.5 });
        QCOMPARE(f.edits.size(), size_t(1));
        QCOMPARE(f.edits.back().value(SETTS_DEV_INDEX).toInt(), 0);
        const QVariantList masks = f.lastMasks();
        QCOMPARE(masks.size(), 2);
        QVERIFY(near(masks.at(1).toRectF(), QRectF(0.5, 0.5, 0.25, 0.25)));
        // The new mask is selected, ready to be removed again.
        QCOMPARE(f.editor().selectedMask(), 1);
        QVERIFY(f.ui().butRemoveMask->isEnabled());

        f.ui().tblCams->selectRow(1);
        QVERIFY(f.editor().masks().isEmpty());
        QVERIFY(f.ui().lblMasks->text().contains(QStringLiteral("Porch")));
        f.drag({ 0.1, 0.1 }, { 0.3, 0.4 });
        QCOMPARE(f.edits.back().value(SETTS_DEV_INDEX).toInt(), 1);
        QCOMPARE(f.lastMasks().size(), 1);
        // Back on the first camera, its two masks are there.
        f.ui().tblCams->selectRow(0);
        QCOMPARE(f.editor().masks().size(), 2);
    }

    void aClickOrATinyDragAddsNothing()
    {
        Fixture f;
        f.click(0.8, 0.8);
        f.drag({ 0.8, 0.8 }, { 0.805, 0.9 });
        QVERIFY(f.edits.empty());
        QCOMPARE(f.editor().masks().size(), 1);
    }

    // Without a mouse: Insert (or the button) adds a mask in the middle, the
    // arrows move it and Shift with them resizes it, never past the picture;
    // Page Up/Down select. Every change reaches the camera list.
    void theKeyboardAddsMovesResizesAndSelects()
    {
        Fixture f;
        f.editor().setFocus();
        QTest::keyClick(&f.editor(), Qt::Key_Insert);
        QCOMPARE(f.editor().selectedMask(), 1);
        QVERIFY(near(f.lastMasks().at(1).toRectF(), QRectF(0.375, 0.375, 0.25, 0.25)));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&f.editor(), Qt::Key_Right);
        QTest::keyClick(&f.editor(), Qt::Key_Up);
        QTest::keyClick(&f.editor(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&f.editor(), Qt::Key_Left, Qt::ShiftModifier);
        const double step = MaskEditor::keyStep;
        QVERIFY(near(
            f.lastMasks().at(1).toRectF(), QRectF(0.375 + 3 * step, 0.375 - step, 0.25 - step, 0.25 + step)));
        const size_t edits = f.edits.size();
        QCOMPARE(edits, size_t(7));
        // Pushed against the right edge, it stops there: no change, nothing announced.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(&f.editor(), Qt::Key_Right);
        const QRectF atEdge = f.lastMasks().at(1).toRectF();
        QVERIFY(std::abs(atEdge.right() - 1.0) < 1e-9);
        QVERIFY(std::abs(atEdge.width() - (0.25 - step)) < 1e-9);
        const size_t atEdgeEdits = f.edits.size();
        QTest::keyClick(&f.editor(), Qt::Key_Right);
        QTest::keyClick(&f.editor(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(f.edits.size(), atEdgeEdits);
        // Shrunk as far as it goes, a mask keeps one step each way.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(&f.editor(), Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(std::abs(f.lastMasks().at(1).toRectF().width() - step) < 1e-9);

        QTest::keyClick(&f.editor(), Qt::Key_PageDown);
        QCOMPARE(f.editor().selectedMask(), 0);
        QTest::keyClick(&f.editor(), Qt::Key_PageUp);
        QCOMPARE(f.editor().selectedMask(), 1);
        QTest::keyClick(&f.editor(), Qt::Key_Delete);
        QCOMPARE(f.lastMasks().size(), 1);

        QTest::mouseClick(f.ui().butAddMask, Qt::LeftButton);
        QCOMPARE(f.lastMasks().size(), 2);
        // The window's focus (active or not, offscreen) is on the editor, for the arrows.
        QCOMPARE(f.editor().window()->focusWidget(), &f.editor());
    }

    void removing_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::newRow("Delete key") << true;
        QTest::newRow("button") << false;
    }
    void removing()
    {
        QFETCH(bool, withKey);
        Fixture f;
        f.click(0.25, 0.25);
        QCOMPARE(f.editor().selectedMask(), 0);
        QVERIFY(f.ui().butRemoveMask->isEnabled());
        if (withKey) {
            f.editor().setFocus();
            QTest::keyClick(&f.editor(), Qt::Key_Delete);
        } else {
            QTest::mouseClick(f.ui().butRemoveMask, Qt::LeftButton);
        }
        QCOMPARE(f.edits.size(), size_t(1));
        QCOMPARE(f.edits.back().value(SETTS_DEV_INDEX).toInt(), 0);
        QVERIFY(f.lastMasks().isEmpty());
        QVERIFY(f.editor().masks().isEmpty());
        QVERIFY(!f.ui().butRemoveMask->isEnabled());
        // Nothing is selected: Delete again removes nothing.
        QTest::keyClick(&f.editor(), Qt::Key_Delete);
        QCOMPARE(f.edits.size(), size_t(1));
    }

    void aClickBesideTheMasksDropsTheSelection()
    {
        Fixture f;
        f.click(0.25, 0.25);
        QCOMPARE(f.editor().selectedMask(), 0);
        f.click(0.9, 0.9);
        QCOMPARE(f.editor().selectedMask(), -1);
        QVERIFY(!f.ui().butRemoveMask->isEnabled());
    }

    void aDeletedCameraTakesItsMasksOutOfTheList()
    {
        Fixture f;
        f.ui().tblCams->selectRow(0);
        f.test.alerts.confirmAnswer = true;
        f.controller->deleteCam();
        QCOMPARE(f.controller->cameraNames(), QStringList { "Porch" });
        QVERIFY(f.editor().masks().isEmpty());
        f.drag({ 0.1, 0.1 }, { 0.3, 0.4 });
        QCOMPARE(f.edits.back().value(SETTS_DEV_INDEX).toInt(), 0);
    }

    void theEditorDrawsOnThePreviewsPicture()
    {
        Fixture f;
        QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(0x30, 0x80, 0xc0));
        f.controller->setPreviewSource([&picture] { return picture; });
        f.controller->refreshPreview();
        QCOMPARE(f.editor().picture().pixel(10, 10), picture.pixel(10, 10));
        const QImage shown = f.editor().grab().toImage();
        // The mask is filled on the picture; the picture shows beside it.
        QCOMPARE(shown.pixelColor(f.at(0.25, 0.25)), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(f.at(0.75, 0.75)), QColor(0x30, 0x80, 0xc0));
    }
};

QTEST_MAIN(TestMaskEditor)
#include "tst_MaskEditor.moc"
