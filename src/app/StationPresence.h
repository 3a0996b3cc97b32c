// What the desktop shows of the station, followed on the bus: signed in,
// online (the XMPP presence), broadcasting, paused and whether the camera is
// there (the camera watch's state: unavailable, or back once it is live again).
// Main thread; owned by the desktop-presence composition.
#pragma once

#include <QObject>

#include <functional>

class NotificationBus;

class StationPresence : public QObject {
    Q_OBJECT
public:
    // `broadcasting` reads the station's flag, which a remote command sets;
    // it is read again after every command that arrives. `paused` is the pause
    // switch's state when the presence is made; its changes come on the bus.
    explicit StationPresence(
        NotificationBus& bus, std::function<bool()> broadcasting = {}, bool paused = false);
    ~StationPresence() override;

    bool signedIn() const { return signedIn_; }
    bool online() const { return online_; }
    bool broadcasting() const { return broadcasting_; }
    bool cameraAvailable() const { return cameraAvailable_; }
    bool paused() const { return paused_; }
    // Another client signed in with the station's address, and the station
    // stays signed out until the user asks to sign in again.
    bool signInOffered() const { return signInOffered_; }

    void setCameraAvailable(bool available);

signals:
    void changed();

private:
    NotificationBus& bus;
    std::function<bool()> readBroadcasting;
    bool signedIn_ = false;
    bool online_ = false;
    bool broadcasting_ = false;
    bool cameraAvailable_ = true;
    bool signInOffered_ = false;
    bool paused_ = false;

    void set(bool& flag, bool value);
    void refreshBroadcasting();
};
