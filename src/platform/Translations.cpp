#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
    auto qt = std::make_unique<QTranslator>();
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
