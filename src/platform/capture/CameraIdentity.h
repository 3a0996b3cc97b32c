// A camera's stable id from what its device provider tells about it, the
// same whether the camera is reached directly (V4L2) or through PipeWire:
// its serial, else its bus path, else its device path, else its name. Any
// thread; pure.
#pragma once

#include <QHash>
#include <QString>

namespace CameraIdentity {
using Properties = QHash<QString, QString>;

// The udev facts the V4L2 provider reads for itself, looked up for a PipeWire
// node of a V4L2 camera (which carries only the device path): keys
// "device.serial" and "device.bus_path", each absent when udev has none.
using UdevLookup = Properties (*)(const QString& devicePath);

// The device path of a camera: V4L2's "device.path", or "api.v4l2.path" of a
// PipeWire node backed by a V4L2 camera; empty when it has none.
QString devicePathOf(const Properties& properties);
// The stable id: "device.serial", else the bus path ("device.bus_path" from
// V4L2, "device.bus-path" from PipeWire), else the device path, else
// "name:" and the display name.
QString stableId(const Properties& properties, const QString& displayName);
// `properties` with the udev facts for their device path filled in where
// they lack them; unchanged without a device path or a lookup.
Properties withUdevFacts(Properties properties, UdevLookup lookup);
} // namespace CameraIdentity
