// What udev knows of a camera's device node: its serial (ID_SERIAL) and bus
// path (ID_PATH), the facts GStreamer's V4L2 provider reads for its cameras.
// Any thread; reads the udev database, touches no device.
#pragma once

#include "platform/capture/CameraIdentity.h"

namespace UdevCameraFacts {
// Keys "device.serial" and "device.bus_path"; empty for a path that is no
// character device, or when udev has no entry for it.
CameraIdentity::Properties lookup(const QString& devicePath);
} // namespace UdevCameraFacts
