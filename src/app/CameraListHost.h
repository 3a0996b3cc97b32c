// What the camera-list handlers need from the main controller: the pop-up's
// names, the camera list, the camera selection and the service objects they
// suspend. Main thread. Implemented by the main controller.
#pragma once

#include <QStringList>

class ArchiveApi;
class CameraData;
class HeartbeatApi;
class JabberApi;

class CameraListHost {
public:
    virtual ~CameraListHost() = default;
    virtual const QStringList& videoDevices() const = 0;
    // Replaces the pop-up's names, announced to the pop-up.
    virtual void setVideoDevices(const QStringList& names) = 0;
    virtual CameraData& cameraData() = 0;
    // Opens the camera selected in the pop-up.
    virtual void setSelectedDevice(int index) = 0;
    // The service objects; null before the web services started.
    virtual HeartbeatApi* heartbeat() const = 0;
    virtual JabberApi* jabber() const = 0;
    virtual ArchiveApi* archive() const = 0;
    virtual void startWebcamServices() = 0;
    // Clears the online flag and the main window's status lamp.
    virtual void showOffline() = 0;
};
