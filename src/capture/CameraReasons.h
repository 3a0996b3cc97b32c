// Why a camera is unavailable, in the user's language. The capture layer
// words its reasons in English for the log, where they stay; what the user
// is shown (the status panel, an error sheet) goes through here.
#pragma once

#include <QString>

namespace CameraReasons {
// `reason` as the user's language words it; a reason the station did not
// word itself (GStreamer's own message, already in the user's language) is
// given back as it is.
QString shown(const QString& reason);
} // namespace CameraReasons
