/*
 * Keeps the camera pop-up's names and the stored camera data in step, row by row: one row number
 * indexes the names, the stored devices, the monikers and the device states alike. Changes come in
 * as bus notifications. The add, delete and rename handlers update the pop-up first, then the
 * stored lists, and then tell the heartbeat service; masks go straight to the camera's entry. The
 * first camera added starts the web services, and removing the last one suspends them. The stored
 * lists can be shorter than the pop-up's, so row numbers are checked against them separately.
 */
#include "app/CameraList.h"

#include "app/MainWindowView.h"
#include "app/StationStart.h"
#include "app/StationState.h"
#include "app/WebServices.h"
#include "capture/CaptureControl.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "remote/JabberApi.h"
#include "service/WebServiceApis.h"

// Its log lines begin "MainController: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

namespace {
// Tests the upper bound only, so `row` must not be negative; rowOf() has already ruled that out
// for the delete handler. Row 2 of a two-entry list is left alone.
void removeIfPresent(QStringList& list, int row)
{
    if (row < list.size())
        list.removeAt(row);
}

// Each name goes through LogSafe::text before it reaches the log. An empty list gives "()".
QString describeList(const QStringList& list)
{
    QStringList logged;
    for (const QString& name : list)
        logged << LogSafe::text(name);
    return QStringLiteral("(%1)").arg(logged.join(QStringLiteral(", ")));
}
} // namespace

// The four observers are registered under `this`, the key by which the destructor takes them off
// the bus again.
CameraList::CameraList(const Links& links)
    : links(links)
    , cameras(links.cameras)
{
    NotificationBus& bus = links.bus;
    bus.addObserver(this, Keys::NOTIF_CAM_ADD, [this](const Notification& n) { addToCameraList(n); });
    bus.addObserver(this, Keys::NOTIF_CAM_DELETE, [this](const Notification& n) { deleteFromCameraList(n); });
    bus.addObserver(this, Keys::NOTIF_CAM_EDIT, [this](const Notification& n) { editCameraList(n); });
    bus.addObserver(this, Keys::NOTIF_CAM_MASKS, [this](const Notification& n) { editCameraMasks(n); });
}

CameraList::~CameraList()
{
    // The callbacks capture `this`, so they must leave the bus before the object is gone.
    links.bus.removeObserver(this);
}

// Fills the stored lists first and the pop-up last, so the logged lengths describe the finished
// state. On a first run the moniker list starts out empty and no archive is decoded.
void CameraList::load()
{
    const SettingsStore& settings = links.settings;
    const QStringList storedNames = settings.list(Keys::SETTS_DEVICES);
    Log::warning(QStringLiteral("MainController: awakeFromNib: Devices = %1").arg(describeList(storedNames)));
    cameras.mydevices = storedNames;
    cameras.deviceStates = settings.list(Keys::SETTS_DEVICE_STATES);
    if (settings.boolValue(Keys::SETTS_FIRST_RUN)) {
        cameras.deviceMonikers = DeviceMonikerList();
    } else {
        const QVariant stored = settings.value(Keys::SETTS_DEVICE_MONIKERS);
        // nullopt tells the decoder that nothing was stored, as distinct from an archive that is
        // stored but holds no bytes.
        cameras.decodeMonikerArchive(
            stored.isValid() ? std::optional<QByteArray>(stored.toByteArray()) : std::nullopt);
    }
    setVideoDevices(storedNames);
    Log::warning(lengthsText());
}

// Reads the selection before replacing the names, because the view may change it then. The index
// is kept, not the name: with row 2 of three selected, a list cut to two names falls back to row
// 0, while row 1 stays selected. An empty list selects nothing.
void CameraList::setVideoDevices(const QStringList& names)
{
    deviceNames = names;
    MainWindowView& view = links.view;
    const int selected = view.selectedCameraIndex();
    view.setCameraNames(deviceNames);
    // The pop-up keeps a valid selection whenever it lists a camera.
    if (!deviceNames.isEmpty())
        view.selectCamera(selected >= 0 && selected < deviceNames.size() ? selected : 0);
}

QString CameraList::lengthsText() const
{
    // The moniker list may be absent altogether, which counts as 0 here.
    const int monikers = cameras.deviceMonikers ? static_cast<int>(cameras.deviceMonikers->size()) : 0;
    return QStringLiteral("Array lengths = %1, %2, %3, %4")
        .arg(deviceNames.size())
        .arg(cameras.mydevices.size())
        .arg(monikers)
        .arg(cameras.deviceStates.size());
}

// Works through the pop-up, the stored list, the capture control, the save and the services in
// that order. A failed save is only logged; the camera stays listed for this run.
void CameraList::addToCameraList(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(QStringLiteral("MainController: addToCameraList: add camera data = %1")
                     .arg(CameraData::describe(payload)));
    Log::verbose(lengthsText());
    // Has to be read before setVideoDevices(), after which hasCameras() counts the new name as
    // well.
    const bool firstCamera = !hasCameras();
    setVideoDevices(deviceNames + QStringList { payload.value(Keys::SETTS_DEV_NAME).toString() });
    cameras.addNewDevice(payload);
    if (!cameras.mydevices.isEmpty())
        openSelectedCamera();
    if (cameras.save())
        Log::verbose(QStringLiteral("MainController: addToCameraList: Camera list saved."));
    else
        Log::warning(QStringLiteral("MainController: addToCameraList: Camera list failed to save."));
    // The first camera lets the services start or resume; for a later one the heartbeat only needs
    // the changed settings.
    if (firstCamera)
        links.start.startWebcamServices();
    else
        saveSettingsHeartbeat();
}

// Passes on the pop-up's current selection, which need not be the camera just added:
// setVideoDevices() keeps a selection that is still valid.
void CameraList::openSelectedCamera()
{
    if (links.capture)
        links.capture->setSelectedDevice(links.view.selectedCameraIndex());
}

void CameraList::saveSettingsHeartbeat()
{
    if (links.services.heartbeat)
        links.services.heartbeat->saveSettingsHeartbeat();
}

// `*row` is written even when the result is false, so callers must not use it then. Only the
// pop-up's names are checked; the stored lists need their own test.
bool CameraList::rowOf(const QVariantMap& payload, const char* operation, int* row) const
{
    bool isNumber = false;
    *row = payload.value(Keys::SETTS_DEV_INDEX).toInt(&isNumber);
    // A payload without an index converts to 0 with `isNumber` false, so it is not mistaken for
    // the first row.
    if (isNumber && *row >= 0 && *row < deviceNames.size())
        return true;
    Log::warning(QStringLiteral("MainController: %1: Row %2 is not in the camera list - ignored.")
                     .arg(QLatin1String(operation), payload.value(Keys::SETTS_DEV_INDEX).toString()));
    return false;
}

void CameraList::deleteFromCameraList(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(QStringLiteral("MainController: deleteFromCameraList: deleting %1")
                     .arg(CameraData::describe(payload)));
    Log::verbose(lengthsText());
    int row = 0;
    if (!rowOf(payload, "deleteFromCameraList", &row))
        return;
    // Edits a copy, so the member changes only inside setVideoDevices(), together with the pop-up.
    QStringList names = deviceNames;
    names.removeAt(row);
    setVideoDevices(names);
    removeIfPresent(cameras.mydevices, row);
    if (cameras.deviceMonikers && row < cameras.deviceMonikers->size())
        cameras.deviceMonikers->removeAt(row);
    removeIfPresent(cameras.deviceStates, row);
    // Returns before the heartbeat call below, since lastCameraGone() has just told the heartbeat
    // to stop.
    if (deviceNames.isEmpty()) {
        lastCameraGone();
        return;
    }
    saveSettingsHeartbeat();
}

// Each service pointer is tested because the services may not exist yet. The archive is stopped
// only when the archive setting is on.
void CameraList::lastCameraGone()
{
    WebServices& services = links.services;
    if (services.heartbeat)
        services.heartbeat->setStopHB(true);
    if (services.jabber)
        services.jabber->goOffline();
    if (links.settings.boolValue(Keys::SETTS_ARCHIVE)) {
        Log::warning(
            QStringLiteral("MainController: deleteFromCameraList: No camera left, stopping the archive."));
        if (services.archive)
            services.archive->stopArchive();
    }
    // The flag and the lamp show the same fact and are cleared together.
    links.state.online = false;
    links.view.setStatusLamp(false);
}

// Changes the name only; the row's moniker and state entries stay as they are.
void CameraList::editCameraList(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(
        QStringLiteral("MainController: editCameraList: editing %1").arg(CameraData::describe(payload)));
    int row = 0;
    if (!rowOf(payload, "editCameraList", &row))
        return;
    const QString name = payload.value(Keys::SETTS_DEV_NAME).toString();
    QStringList names = deviceNames;
    names[row] = name;
    setVideoDevices(names);
    if (row < cameras.mydevices.size())
        cameras.mydevices[row] = name;
    saveSettingsHeartbeat();
}

void CameraList::editCameraMasks(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    int row = 0;
    if (!rowOf(payload, "editCameraMasks", &row))
        return;
    // A row valid in the pop-up can still lack a moniker entry, and the masks are kept with that
    // entry.
    if (!cameras.deviceMonikers || row >= cameras.deviceMonikers->size()) {
        Log::warning(
            QStringLiteral("MainController: editCameraMasks: Row %1 has no camera - ignored.").arg(row));
        return;
    }
    // Rectangles for which clamped() returns nothing are dropped. A payload with no masks gives an
    // empty list, which is still passed to setMasks().
    PrivacyMaskList masks;
    for (const QVariant& value : payload.value(Keys::SETTS_DEV_MASKS).toList()) {
        if (const auto mask = MaskGeometry::clamped(value.toRectF()))
            masks.append(*mask);
    }
    const DeviceMoniker& camera = cameras.deviceMonikers->at(row);
    cameras.setMasks(camera, masks);
    Log::verbose(QStringLiteral("MainController: editCameraMasks: %1 mask(s) for %2")
                     .arg(masks.size())
                     .arg(LogSafe::text(camera.displayName)));
    if (!cameras.save())
        Log::warning(QStringLiteral("MainController: editCameraMasks: Camera list failed to save."));
}
