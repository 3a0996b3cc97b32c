// The whole state the page shows, as JSON (also what the tests read). Pure.
#pragma once

#include "ServiceContext.h"

#include <QJsonObject>

class ViewerPump;

namespace StateJson {
QJsonObject build(const ServiceContext& context, const ViewerPump& pump);
} // namespace StateJson
