// The user's language: our translation and Qt's texts of its windows follow
// the locale; Qt's error texts, which go into log lines, stay English.
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QtTest>

namespace {
// translate() hands back the source text itself when no installed translator knows the context and
// source, so an untranslated text shows up here as its English original, never as an empty string.
QString text(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}
} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    // Installed translators are shared by the whole application. Qt Test runs this after every
    // data row and every test, so German left by one cannot answer in the next.
    void cleanup() { Translations::removeAll(); }

    void germanLocaleSpeaksGerman_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ours") << "StationTray"
                              << "Quit"
                              << "Beenden";
        QTest::newRow("a terminal message") << "TerminalCommands"
                                            << "no camera found"
                                            << "keine Kamera gefunden";
        QTest::newRow("Qt's standard button") << "QPlatformTheme"
                                              << "Cancel"
                                              << "Abbrechen";
        QTest::newRow("Qt's command line") << "QCommandLineParser"
                                           << "Unknown option '%1'."
                                           << "Unbekannte Option '%1'.";
        // Source and expected text are the same on purpose: the row holds only while no installed
        // translator answers for this context, although the two Qt rows above are translated.
        QTest::newRow("Qt's socket error stays English") << "QNativeSocketEngine"
                                                         << "Connection refused"
                                                         << "Connection refused";
        QTest::newRow("Qt's file error stays English") << "QFile"
                                                       << "Destination file exists"
                                                       << "Destination file exists";
    }
    void germanLocaleSpeaksGerman()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QVERIFY(Translations::install(QLocale(QStringLiteral("de_DE"))));
        QCOMPARE(text(qPrintable(context), qPrintable(source)), shown);
    }

    void englishNeedsNoTranslation()
    {
        // For English the call returns false, which here means that nothing was installed and not
        // that something failed: the lookups still give the source texts.
        QVERIFY(!Translations::install(QLocale(QStringLiteral("en_GB"))));
        QCOMPARE(text("StationTray", "Quit"), QStringLiteral("Quit"));
        QCOMPARE(text("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    void removingGoesBackToTheSourceTexts()
    {
        // An Austrian locale gets the same German texts as de_DE, so the language decides and not
        // the country.
        QVERIFY(Translations::install(QLocale(QStringLiteral("de_AT"))));
        QCOMPARE(text("StationTray", "Quit"), QStringLiteral("Beenden"));
        // cleanup() calls this again right afterwards, so a second removal with nothing installed
        // has to be harmless.
        Translations::removeAll();
        QCOMPARE(text("StationTray", "Quit"), QStringLiteral("Quit"));
    }

    void aMissingFileIsRefused()
    {
        // The name is a resource path that is expected not to exist; the refusal is told by the
        // return value alone.
        QVERIFY(!Translations::installFile(QStringLiteral(":/translations/zelvanor_none.qm")));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_Translations.moc"
