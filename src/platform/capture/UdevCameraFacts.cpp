#include "platform/capture/UdevCameraFacts.h"

#include <libudev.h>
#include <sys/stat.h>

#include <memory>

namespace {
struct UdevRelease {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
} // namespace

CameraIdentity::Properties UdevCameraFacts::lookup(const QString& devicePath)
{
    struct stat status { };
    if (devicePath.isEmpty() || ::stat(devicePath.toLocal8Bit().constData(), &status) != 0
        || !S_ISCHR(status.st_mode))
        return {};
    std::unique_ptr<udev, UdevRelease> context(udev_new());
    if (!context)
        return {};
    std::unique_ptr<udev_device, UdevRelease> device(
        udev_device_new_from_devnum(context.get(), 'c', status.st_rdev));
    if (!device)
        return {};
    CameraIdentity::Properties facts;
    const std::pair<const char*, const char*> wanted[] {
        { "ID_SERIAL", "device.serial" },
        { "ID_PATH", "device.bus_path" },
    };
    for (const auto& [udevKey, key] : wanted) {
        const char* value = udev_device_get_property_value(device.get(), udevKey);
        if (value && *value)
            facts.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    }
    return facts;
}
