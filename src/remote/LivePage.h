// The page "/live" of the station's own server: the live stream full-width
// under the station's name. Wire text, so never translated.
#pragma once

#include <QByteArray>
#include <QString>

namespace LivePage {
// The whole page for a station called `name` (escaped here).
QByteArray html(const QString& name);
} // namespace LivePage
