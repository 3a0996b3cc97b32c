// The registered defaults, installed at every start before any read.
#pragma once

#include <QVariantMap>

namespace Defaults {
QVariantMap registered();
}
