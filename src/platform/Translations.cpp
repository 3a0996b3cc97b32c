#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <QSet>

#include <memory>
#include <vector>

// The resource's initialiser is a global function: declared outside any namespace.
static void initTranslationsResource()
{
    Q_INIT_RESOURCE(zelvanor_translations);
}

namespace {
// Installed translators live until removed or the program ends.
std::vector<std::unique_ptr<QTranslator>>& installed()
{
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

// Qt's texts of its windows, dialogs and command line only. Its error texts
// (sockets, files, network replies) stay English: they go into log lines
// and reach the windows only as detail of an error the log has too.
class QtWindowTexts : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
        int n = -1) const override
    {
        static const QSet<QByteArray> shown { "QPlatformTheme", "QGnomeTheme", "QDialogButtonBox",
            "QMessageBox", "QDialog", "QErrorMessage", "QInputDialog", "QProgressDialog", "QFileDialog",
            "QColorDialog", "QFontDialog", "QWizard", "QLineEdit", "QWidgetTextControl", "QComboBox",
            "QAbstractSpinBox", "QScrollBar", "QTabBar", "QDockWidget", "QMdiSubWindow", "QShortcut",
            "QKeySequenceEdit", "QWhatsThisAction", "QUnicodeControlCharacterMenu", "QDBusTrayIcon",
            "QSpiAccessibleBridge", "QAccessibleActionInterface", "QCommandLineParser", "QWidget",
            "CloseButton" };
        if (!shown.contains(QByteArray(context)))
            return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

bool installLoaded(std::unique_ptr<QTranslator> translator)
{
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    installed().push_back(std::move(translator));
    return true;
}
} // namespace

bool Translations::install(const QLocale& locale)
{
    initTranslationsResource();
    auto own = std::make_unique<QTranslator>();
    if (!own->load(locale, QStringLiteral("zelvanor"), QStringLiteral("_"), QStringLiteral(":/translations")))
        return false;
    // Qt's own texts are optional: without them standard buttons stay English.
    auto qt = std::make_unique<QtWindowTexts>();
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        installLoaded(std::move(qt));
    return installLoaded(std::move(own));
}

bool Translations::installFile(const QString& path)
{
    auto translator = std::make_unique<QTranslator>();
    return translator->load(path) && installLoaded(std::move(translator));
}

void Translations::removeAll()
{
    for (const auto& translator : installed())
        QCoreApplication::removeTranslator(translator.get());
    installed().clear();
}
