// The windows a test looks at "one by one, every one": those of the window
// gallery (every window of the program, with sample content, on fakes: no
// network, no timers that fire, one fake camera) and whatever windows they
// own (sheets), each shown alone, once per page of every stack it holds.
// Main thread; header-only.
#pragma once

#include "FakeCapture.h"
#include "GalleryWindows.h"
#include "TestPlatform.h"

#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace EveryWindow {
// The gallery's windows on a platform of fakes.
struct Gallery {
    TestPlatform test;
    FakeCaptureDevices cameras { &test.bus };
    std::unique_ptr<GalleryWindows> windows;

    Gallery()
    {
        cameras.plug(FakeCaptureDevices::video(QStringLiteral("Test Pattern")));
        windows = std::make_unique<GalleryWindows>(test.platform(), cameras);
    }
};

// Every top-level window of the application but pop-ups (menus, tool tips),
// which hold actions rather than widgets.
inline QList<QWidget*> windows()
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || qobject_cast<QMenu*>(widget))
            continue;
        found << widget;
    }
    return found;
}

inline QString nameOf(const QWidget* window)
{
    return window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle();
}

// Calls look(window) with the window shown alone and laid out, once for each
// combination a user can reach by turning one stack's page at a time.
inline void visit(const std::function<void(QWidget*)>& look)
{
    const QList<QWidget*> all = windows();
    for (QWidget* window : all) {
        for (QWidget* other : all)
            other->hide();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        look(window);
        for (QStackedWidget* stack : window->findChildren<QStackedWidget*>()) {
            const int shown = stack->currentIndex();
            for (int page = 0; page < stack->count(); ++page) {
                if (page == shown)
                    continue;
                stack->setCurrentIndex(page);
                QApplication::processEvents();
                look(window);
            }
            stack->setCurrentIndex(shown);
        }
        window->hide();
    }
}
} // namespace EveryWindow
