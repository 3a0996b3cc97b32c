// Every input of the sign-in, preferences and direct-access windows (and the
// sheets they open) has something a screen reader can say: an accessible name,
// a label whose buddy it is, or, for a button, its own text.
#include "TestPlatform.h"

#include "ui/LoginController.h"
#include "ui/NATController.h"
#include "ui/PreferencesController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

namespace {
bool isInput(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// What a screen reader says for the input, by the routes it takes.
QString spokenName(QWidget* input)
{
    if (!input->accessibleName().trimmed().isEmpty())
        return input->accessibleName();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(input);
    if (!accessible)
        return {};
    for (const auto& relation : accessible->relations(QAccessible::Label)) {
        const QString label = relation.first->text(QAccessible::Name);
        if (!label.trimmed().isEmpty())
            return label;
    }
    // A button names itself by its text; other inputs' own text is their value.
    if (qobject_cast<QAbstractButton*>(input))
        return accessible->text(QAccessible::Name);
    return {};
}

// The inputs of a window, the windows it owns (sheets) included; the parts of
// a compound input (a table's headers and scroll bars) are its own business.
void collectInputs(QWidget* widget, QList<QWidget*>& inputs)
{
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (isInput(child))
            inputs << child;
        else
            collectInputs(child, inputs);
    }
}

QStringList unnamedInputs(QWidget* window)
{
    QList<QWidget*> inputs;
    collectInputs(window, inputs);
    QStringList unnamed;
    for (QWidget* input : inputs) {
        if (spokenName(input).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(input->objectName(), input->metaObject()->className());
    }
    return unnamed;
}

struct NoCheck : RemoteCheckApi {
    void checkRemoteConn() override { }
};
} // namespace

class TestFormAccessibility : public QObject {
    Q_OBJECT
private slots:
    void signInAndRegistrationInputsAreNamed()
    {
        TestPlatform test;
        QWidget window;
        auto* controller = new LoginController(test.platform(), &window); // owned by the window
        Q_UNUSED(controller);
        const QStringList unnamed = unnamedInputs(&window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    void preferencesInputsAreNamed()
    {
        TestPlatform test;
        PreferencesController controller(test.platform(), [] {});
        const QStringList unnamed = unnamedInputs(controller.preferencesWindow());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    void directAccessInputsAreNamed()
    {
        TestPlatform test;
        NATController controller(
            test.platform(), [] { return std::make_unique<NoCheck>(); }, [] { return QString(); });
        const QStringList unnamed = unnamedInputs(controller.natWindow());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    // The walk itself finds what it should: a bare field is reported, and a
    // buddy label names it.
    void aFieldWithoutLabelIsFoundAndABuddyNamesIt()
    {
        QWidget window;
        auto* field = new QLineEdit(&window);
        field->setObjectName(QStringLiteral("bare"));
        QCOMPARE(unnamedInputs(&window), QStringList { QStringLiteral("bare (QLineEdit)") });
        auto* label = new QLabel(QStringLiteral("Port"), &window);
        label->setBuddy(field);
        QCOMPARE(unnamedInputs(&window), QStringList());
    }
};

QTEST_MAIN(TestFormAccessibility)
#include "tst_FormAccessibility.moc"
