// The user's language: the program's own translation and Qt's (the texts of
// standard buttons, dialogs and command-line errors), chosen by a locale,
// installed on the running application. English is the source language and
// needs none. Log texts and what goes on the wire are never translated, Qt's
// error texts included. Main thread.
#pragma once

#include <QLocale>
#include <QString>

namespace Translations {
// False when the locale's language has no translation of ours (English).
bool install(const QLocale& locale = QLocale::system());
// One compiled translation file (the pseudo-locale of the window tests).
bool installFile(const QString& path);
// Back to the source texts.
void removeAll();
} // namespace Translations
