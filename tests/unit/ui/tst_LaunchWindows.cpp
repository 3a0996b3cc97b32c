#include "FakeCapture.h"
#include "TestPlatform.h"

#include "ui/CamWizardController.h"
#include "ui/LaunchWindows.h"
#include "ui/LoginController.h"
#include "ui/WizardController.h"

#include <QApplication>
#include <QtTest>

namespace {
QWidget* shownWindowTitled(const QString& title)
{
    // Hidden windows are skipped even when the title matches, so a result also proves that the
    // window was shown.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
    }
    return nullptr;
}
} // namespace

class TestLaunchWindows : public QObject {
    Q_OBJECT
private slots:
    void opensTheSignInWindow()
    {
        TestPlatform test;
        test.settings->setValue("SETTS_USERNAME", "anna");
        LaunchWindows windows(test.platform());
        windows.createLoginWindow();
        QWidget* window = shownWindowTitled("Sign In");
        QVERIFY(window);
        auto* controller = window->findChild<LoginController*>();
        QVERIFY(controller);
        QCOMPARE(controller->verified(), false);
        QPointer<QWidget> released(window);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(released.isNull());
    }

    void opensTheWizards()
    {
        TestPlatform test;
        FakeCaptureDevices cameras(&test.bus);
        cameras.plug(FakeCaptureDevices::video(QStringLiteral("Desk Cam")));
        Platform platform = test.platform();
        platform.capture = &cameras;
        LaunchWindows windows(platform);
        windows.createFirstRunWizard();
        windows.createAddCameraWizard();
        QList<QPointer<QWidget>> wizards;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()
                && (qobject_cast<WizardController*>(widget) || qobject_cast<CamWizardController*>(widget)))
                wizards << widget;
        }
        QCOMPARE(wizards.size(), 2);
        for (const auto& wizard : wizards)
            wizard->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(wizards[0].isNull() && wizards[1].isNull());
    }
};

QTEST_MAIN(TestLaunchWindows)
#include "tst_LaunchWindows.moc"
