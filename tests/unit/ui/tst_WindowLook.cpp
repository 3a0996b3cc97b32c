/*
 * Checks how WindowLook gives buttons and check boxes coloured titles and windows their
 * background. A title is a list of runs, each with a font and an optional colour, and the tests
 * write one and read it back through the matching getters and the widget's palette.
 */
#include "ui/WindowLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

class TestWindowLook : public QObject {
    Q_OBJECT
private slots:
    void everyRunTakesTheColourAndKeepsItsFont()
    {
        QCheckBox box;
        QFont bold("DejaVu Sans", 12, QFont::Bold);
        QFont small("DejaVu Serif", 8);
        // The second run starts without a colour, so setTextColor() has to fill a missing colour
        // as well as replace the red one.
        WindowLook::setAttributedTitle(
            &box, { { "Live ", bold, QColor(Qt::red) }, { "list", small, std::nullopt } });
        WindowLook::setTextColor(&box, Qt::white);
        const AttributedTitle title = WindowLook::attributedTitle(&box);
        QCOMPARE(title.size(), 2);
        QCOMPARE(*title[0].color, QColor(Qt::white));
        QCOMPARE(*title[1].color, QColor(Qt::white));
        QCOMPARE(title[0].font, bold);
        QCOMPARE(title[1].font, small);
        QCOMPARE(box.text(), QStringLiteral("Live list"));
        QCOMPARE(*WindowLook::textColor(&box), QColor(Qt::white));
        QCOMPARE(box.palette().color(QPalette::WindowText), QColor(Qt::white));
    }
    void titleWithoutAttributesReportsTheControlTextColour()
    {
        QPushButton button("Status");
        // With no runs set, the colour comes from the palette, so the optional holds a value.
        QCOMPARE(*WindowLook::textColor(&button), QApplication::palette(&button).color(QPalette::ButtonText));
    }
    void firstRunWithoutColourReportsNone()
    {
        // Once a title has runs, its first run decides: no colour there gives an empty optional,
        // not the palette's colour.
        QPushButton button;
        WindowLook::setAttributedTitle(&button, { { "A", button.font(), std::nullopt } });
        QVERIFY(!WindowLook::textColor(&button).has_value());
    }
    void backgroundIsTheDarkGrey()
    {
        QWidget window;
        WindowLook::applyBackground(&window);
        const QColor c = window.palette().color(QPalette::Window);
        QCOMPARE(c.red(), 30);
        QCOMPARE(c.green(), 32);
        QCOMPARE(c.blue(), 36);
    }
};

QTEST_MAIN(TestWindowLook)
#include "tst_WindowLook.moc"
