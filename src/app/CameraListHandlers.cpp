/*
 * Turns the three camera notifications into changes of lists that the host holds; no list is kept
 * here. A handler unpacks the payload, checks the row with rowOf() when one is needed, hands a
 * changed copy of the names to the host and then alters the host's CameraData at the same row. It
 * ends by updating the heartbeat, by starting the services for a first camera, or by going offline
 * through lastCameraGone().
 */
#include "app/CameraListHandlers.h"

#include "app/CameraListHost.h"
#include "app/StationState.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "remote/JabberApi.h"
#include "service/WebServiceApis.h"

namespace {
// Leaves a list alone when it has no such row, as the parallel lists may hold fewer entries than
// the pop-up. The row must not be negative.
void removeIfPresent(QStringList& list, int row)
{
    if (row < list.size())
        list.removeAt(row);
}
} // namespace

CameraListHandlers::CameraListHandlers(
    CameraListHost& host, StationState& state, SettingsStore& settings, NotificationBus& bus)
    : host(host)
    , state(state)
    , settings(settings)
    , bus(bus)
{
    // The bus holds callbacks that point at this object, hence the removal in the destructor and
    // the deleted copy operations.
    bus.addObserver(this, Keys::NOTIF_CAM_ADD, [this](const Notification& n) { addToCameraList(n); });
    bus.addObserver(this, Keys::NOTIF_CAM_DELETE, [this](const Notification& n) { deleteFromCameraList(n); });
    bus.addObserver(this, Keys::NOTIF_CAM_EDIT, [this](const Notification& n) { editCameraList(n); });
}

CameraListHandlers::~CameraListHandlers()
{
    bus.removeObserver(this);
}

void CameraListHandlers::logLengths() const
{
    // The four numbers are pop-up names, mydevices, monikers and states. For lists in step they
    // are equal, so 3, 3, 2, 3 in the log shows a camera without a moniker.
    const CameraData& cameras = host.cameraData();
    const int monikers = cameras.deviceMonikers ? static_cast<int>(cameras.deviceMonikers->size()) : 0;
    Log::verbose(QStringLiteral("Array lengths = %1, %2, %3, %4")
                     .arg(host.videoDevices().size())
                     .arg(cameras.mydevices.size())
                     .arg(monikers)
                     .arg(cameras.deviceStates.size()));
}

void CameraListHandlers::addToCameraList(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(QStringLiteral("MainController: addToCameraList: add camera data = %1").arg(CameraData::describe(payload)));
    logLengths();
    // A reference, not a copy: the addition below has to reach the host's own data.
    CameraData& cameras = host.cameraData();
    // The sum is a new list, so the host receives the complete set of names with the new one last.
    host.setVideoDevices(host.videoDevices() + QStringList { payload.value(Keys::SETTS_DEV_NAME).toString() });
    cameras.addNewDevice(payload);
    if (!cameras.mydevices.isEmpty())
        host.setSelectedDevice(0);
    // Success or failure of the save changes nothing but the log line; the services are updated
    // either way.
    if (cameras.save())
        Log::verbose(QStringLiteral("MainController: addToCameraList: Camera list saved."));
    else
        Log::warning(QStringLiteral("MainController: addToCameraList: Camera list failed to save."));
    // Tested before the flag is set below, so the services are started just for the step from no
    // camera to one.
    if (state.hasCameras) {
        if (HeartbeatApi* heartbeat = host.heartbeat())
            heartbeat->saveSettingsHeartbeat();
        return;
    }
    state.hasCameras = true;
    host.startWebcamServices();
}

bool CameraListHandlers::rowOf(const QVariantMap& payload, const char* operation, int* row) const
{
    bool isNumber = false;
    *row = payload.value(Keys::SETTS_DEV_INDEX).toInt(&isNumber);
    // Both the number check and the range check are needed: a payload without an index converts to
    // 0, and an index of 2 is out of range when two cameras are listed.
    if (isNumber && *row >= 0 && *row < host.videoDevices().size())
        return true;
    Log::warning(QStringLiteral("MainController: %1: Row %2 is not in the camera list - ignored.")
                     .arg(QLatin1String(operation), payload.value(Keys::SETTS_DEV_INDEX).toString()));
    return false;
}

void CameraListHandlers::deleteFromCameraList(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(QStringLiteral("MainController: deleteFromCameraList: deleting %1").arg(CameraData::describe(payload)));
    logLengths();
    int row = 0;
    if (!rowOf(payload, "deleteFromCameraList", &row))
        return;
    // A copy is edited and handed back, because the names may be changed only through
    // setVideoDevices().
    QStringList names = host.videoDevices();
    names.removeAt(row);
    host.setVideoDevices(names);
    CameraData& cameras = host.cameraData();
    // The row is dropped from each list that has it, which keeps the later cameras aligned.
    // Deleting row 1 of A, B, C leaves C at row 1 in all of them.
    removeIfPresent(cameras.mydevices, row);
    if (cameras.deviceMonikers && row < cameras.deviceMonikers->size())
        cameras.deviceMonikers->removeAt(row);
    removeIfPresent(cameras.deviceStates, row);
    // Asked after the removal, so an empty list means that the deleted camera was the last one.
    if (host.videoDevices().isEmpty()) {
        lastCameraGone();
        return;
    }
    if (HeartbeatApi* heartbeat = host.heartbeat())
        heartbeat->saveSettingsHeartbeat();
}

void CameraListHandlers::lastCameraGone()
{
    // Without this, the next addition would take the heartbeat branch and not restart the
    // services.
    state.hasCameras = false;
    // The service objects are null until the web services have started, so each is tested on its
    // own and the remaining steps still run.
    if (HeartbeatApi* heartbeat = host.heartbeat())
        heartbeat->setStopHB(true);
    if (JabberApi* jabber = host.jabber())
        jabber->goOffline();
    if (settings.boolValue(Keys::SETTS_ARCHIVE)) {
        Log::warning(QStringLiteral("MainController: deleteFromCameraList: No camera left, stopping the archive."));
        if (ArchiveApi* archive = host.archive())
            archive->stopArchive();
    }
    host.showOffline();
}

void CameraListHandlers::editCameraList(const Notification& notification)
{
    const QVariantMap payload = notification.object.toMap();
    Log::verbose(QStringLiteral("MainController: editCameraList: editing %1").arg(CameraData::describe(payload)));
    int row = 0;
    if (!rowOf(payload, "editCameraList", &row))
        return;
    const QString name = payload.value(Keys::SETTS_DEV_NAME).toString();
    QStringList names = host.videoDevices();
    // Writing by index needs an existing entry; rowOf() has checked the row against this same
    // list.
    names[row] = name;
    host.setVideoDevices(names);
    CameraData& cameras = host.cameraData();
    if (row < cameras.mydevices.size())
        cameras.mydevices[row] = name;
    if (HeartbeatApi* heartbeat = host.heartbeat())
        heartbeat->saveSettingsHeartbeat();
}
