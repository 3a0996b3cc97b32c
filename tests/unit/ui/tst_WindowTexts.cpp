// No text of a label, button or check box is cut off, in English, German and
// the pseudo-locale (every text about 40 % longer): widget by widget in every
// window, each text must fit the widget that shows it.
#include "EveryWindow.h"

#include "platform/Translations.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

namespace {
QString describe(const QWidget* window, const QWidget* widget, const QString& text, int needed, int has)
{
    return QStringLiteral("%1: %2 %3 \"%4\" needs %5 px, has %6")
        .arg(EveryWindow::nameOf(window), QString::fromLatin1(widget->metaObject()->className()),
            widget->objectName(), text.left(50))
        .arg(needed)
        .arg(has);
}

// The texts of `window` that do not fit their widgets.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            // A wrapped text needs the height its lines take at the label's width.
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    cut << describe(window, label, label->text(), needed, label->height())
                            + QStringLiteral(" high");
            } else if (label->sizeHint().width() > label->width()) {
                cut << describe(window, label, label->text(), label->sizeHint().width(), label->width());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            if (button->sizeHint().width() > button->width())
                cut << describe(window, button, button->text(), button->sizeHint().width(), button->width());
        }
    }
    return cut;
}
} // namespace

class TestWindowTexts : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Translations::removeAll(); }

    void everyTextFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("German") << "de";
        QTest::newRow("pseudo-locale") << "pseudo";
    }
    void everyTextFits()
    {
        QFETCH(QString, language);
        QVERIFY(GalleryWindows::installLanguage(language));
        EveryWindow::Gallery gallery;
        QStringList cut;
        int looked = 0;
        EveryWindow::visit([&](QWidget* window) {
            ++looked;
            cut += cutTexts(window);
        });
        QVERIFY(looked >= gallery.windows->windows().size());
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The translations are there: a German window says German words, the
    // pseudo-locale's are longer than the English ones.
    void theLanguagesDiffer()
    {
        QStringList titles;
        for (const QString language : { "en", "de", "pseudo" }) {
            QVERIFY(GalleryWindows::installLanguage(language));
            EveryWindow::Gallery gallery;
            titles << gallery.windows->windows().at(2).widget->windowTitle(); // About
        }
        QCOMPARE(titles.at(0), QStringLiteral("About Zelvanor"));
        QCOMPARE(titles.at(1), QStringLiteral("Über Zelvanor"));
        QVERIFY2(titles.at(2).size() >= titles.at(0).size() * 13 / 10, qPrintable(titles.at(2)));
    }

    // The check itself finds a text that is cut: a label held narrower than
    // its text.
    void aCutTextIsFound()
    {
        QWidget window;
        auto* label = new QLabel(QStringLiteral("A label much longer than its room"), &window);
        label->setObjectName(QStringLiteral("narrow"));
        label->setGeometry(0, 0, 40, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList cut = cutTexts(&window);
        QCOMPARE(cut.size(), 1);
        QVERIFY2(cut.first().contains(QStringLiteral("narrow")), qPrintable(cut.first()));
        label->resize(label->sizeHint());
        QCOMPARE(cutTexts(&window), QStringList());
    }
};

QTEST_MAIN(TestWindowTexts)
#include "tst_WindowTexts.moc"
