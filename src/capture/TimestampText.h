// The date and time text the stamps draw. The main controller's clock writes
// it on the main thread; renderers on any thread read a copy. Owned by MainController.
#pragma once

#include "platform/Guarded.h"

#include <QString>

class TimestampText : public Guarded<QString> { };
