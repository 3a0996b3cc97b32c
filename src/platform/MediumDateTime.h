// Locale-aware "medium date, medium time" text (date first), as the desktop
// shows it, e.g. "Jan 5, 2010, 2:07:09 PM" in United States English. Any thread.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace MediumDateTime {
// `localeName` is an ICU locale id such as "en_US"; empty means the user's locale.
QString format(const QDateTime& when, const QString& localeName = {});
}
