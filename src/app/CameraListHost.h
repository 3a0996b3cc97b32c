// What the camera list needs from the main controller: the camera selection
// and the service objects it suspends or updates. Main thread. Implemented by
// the main controller.
#pragma once

class ArchiveApi;
class HeartbeatApi;
class JabberApi;

class CameraListHost {
public:
    virtual ~CameraListHost() = default;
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
