// Every window, walked through QAccessible as a screen reader walks it: each
// widget that takes the focus has a name to say, and Tab moves through a
// window in the order of its layout (left to right, top to bottom).
#include "EveryWindow.h"

#include "ui/TabOrder.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
bool takesFocus(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1: %2 %3")
        .arg(EveryWindow::nameOf(widget->window()), QString::fromLatin1(widget->metaObject()->className()),
            widget->objectName());
}

// The focusable widgets of `window` under `accessible` that have no accessible name.
void collectUnnamed(const QWidget* window, QAccessibleInterface* accessible, QStringList& unnamed)
{
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (!child)
            continue;
        QObject* object = child->object();
        // Only a widget's own interface; the cells of a table are its business.
        if (object && object->isWidgetType() && QAccessible::queryAccessibleInterface(object) == child) {
            auto* widget = static_cast<QWidget*>(object);
            // Shown in this window (a combo box's pop-up list is a window of its own).
            const bool here = widget->isVisible() && widget->window() == window;
            if (here && takesFocus(widget) && child->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(widget);
        }
        collectUnnamed(window, child, unnamed);
    }
}

QStringList unnamedWidgets(QWidget* window)
{
    QStringList unnamed;
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window))
        collectUnnamed(window, accessible, unnamed);
    return unnamed;
}

QRect placeIn(const QWidget* window, const QWidget* widget)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where Tab goes against the reading order: to a widget wholly above the one
// before it, or to its left on the same line.
QStringList tabsAgainstLayout(QWidget* window)
{
    QList<QWidget*> chain;
    for (QWidget* next = window->nextInFocusChain(); next && next != window;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()
            && next->window() == window && !chain.contains(next))
            chain << next;
    }
    QStringList wrong;
    for (int i = 1; i < chain.size(); ++i) {
        const QRect before = placeIn(window, chain.at(i - 1));
        const QRect after = placeIn(window, chain.at(i));
        const bool above = after.bottom() < before.top();
        const bool sameLine = after.top() <= before.bottom() && before.top() <= after.bottom();
        const bool left = sameLine && after.right() < before.left();
        if (above || left)
            wrong << QStringLiteral("%1 -> %2").arg(describe(chain.at(i - 1)), chain.at(i)->objectName());
    }
    return wrong;
}
} // namespace

class TestWindowAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QAccessible::setActive(true); }

    void everyFocusableWidgetHasAName()
    {
        EveryWindow::Gallery gallery;
        QStringList unnamed;
        EveryWindow::visit([&](QWidget* window) { unnamed += unnamedWidgets(window); });
        unnamed.removeDuplicates();
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    }

    void tabFollowsTheLayout()
    {
        EveryWindow::Gallery gallery;
        QStringList wrong;
        EveryWindow::visit([&](QWidget* window) { wrong += tabsAgainstLayout(window); });
        wrong.removeDuplicates();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The walks themselves find what they should: a bare field has no name
    // until a label names it; buttons made in the wrong order are tabbed
    // against the layout until the window's order follows it.
    void theWalksFindWhatTheyShould()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* lower = new QPushButton(QStringLiteral("Lower"));
        lower->setObjectName(QStringLiteral("lower"));
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("bare"));
        auto* upper = new QPushButton(QStringLiteral("Upper"));
        upper->setObjectName(QStringLiteral("upper"));
        layout->addWidget(field);
        layout->addWidget(upper);
        layout->addWidget(lower);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget::setTabOrder(lower, upper);
        QWidget::setTabOrder(upper, field);
        QCOMPARE(unnamedWidgets(&window), QStringList { QStringLiteral(": QLineEdit bare") });
        field->setAccessibleName(QStringLiteral("Port"));
        QCOMPARE(unnamedWidgets(&window), QStringList());
        QVERIFY(!tabsAgainstLayout(&window).isEmpty());
        TabOrder::followLayout(&window);
        QCOMPARE(tabsAgainstLayout(&window), QStringList());
    }
};

QTEST_MAIN(TestWindowAccessibility)
#include "tst_WindowAccessibility.moc"
