#include "TestPlatform.h"

#include "app/PlaceholderWindowFactory.h"
#include "ui/LaunchWindows.h"
#include "ui/LoginController.h"

#include <QApplication>
#include <QtTest>

namespace {
QWidget* shownWindowTitled(const QString& title)
{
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
    void pluggedInFactoryOpensTheSignInWindow()
    {
        TestPlatform test;
        test.settings->setValue("SETTS_USERNAME", "anna");
        LaunchWindows launch(test.platform());
        PlaceholderWindowFactory windows;
        windows.plugIn(&launch);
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
};

QTEST_MAIN(TestLaunchWindows)
#include "tst_LaunchWindows.moc"
