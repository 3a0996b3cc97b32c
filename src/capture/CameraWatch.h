// The camera's state and the policy that brings a lost camera back: a chosen
// camera is opening until its first frame, then live; a failure makes it
// unavailable until frames flow again. An open that brings no first frame in
// 10 s, and a live camera whose frames stop (no new one for 5 s, or three of
// its mode's frame intervals when that is longer), are failures too. It is
// reopened at once when the device monitor lists the same camera again (same
// moniker), else on retries whose delay doubles from 2 s up to 60 s. Each
// change of state is logged once and posted once
// (Keys::CAMERA_STATE_DID_CHANGE). Main thread. Owned by the capture control,
// which does the opening and closing.
#pragma once

#include "capture/CameraStatus.h"
#include "platform/Scheduler.h"
#include "platform/capture/DeviceMoniker.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class CaptureDevices;
class NotificationBus;

class CameraWatch {
public:
    static constexpr std::chrono::seconds firstRetryDelay { 2 };
    static constexpr std::chrono::seconds longestRetryDelay { 60 };
    static constexpr std::chrono::seconds firstFrameTimeout { 10 };
    static constexpr std::chrono::seconds shortestStall { 5 };
    static constexpr int stallIntervals = 3;
    // How often a live camera's frames are looked at.
    static constexpr std::chrono::seconds watchdogInterval { 1 };
    // After the machine woke, how long a live camera has to show a new frame.
    static constexpr std::chrono::seconds wakeFrameTimeout { 2 };

    // What the camera has delivered: frames counted since it was chosen, and
    // its mode's frame interval (zero when not known).
    struct Delivery {
        std::uint64_t frames = 0;
        std::chrono::nanoseconds interval { 0 };
    };

    struct Actions {
        // Stops the session and closes the camera.
        std::function<void()> release;
        // Opens the camera again without a word to the user; a failure comes
        // back through failed().
        std::function<void(const DeviceMoniker& camera)> reopen;
        // After each change of state.
        std::function<void(const CameraStatus& status)> changed;
        // What has been delivered so far; none: frames are not watched.
        std::function<Delivery()> delivered;
        // How the open camera was opened, for the live status; none: not told.
        std::function<QString()> route;
    };

    // Follows the hot-plug events that `devices` posts on `bus`.
    CameraWatch(NotificationBus& bus, Scheduler& scheduler, const CaptureDevices& devices, Actions actions);
    ~CameraWatch();
    CameraWatch(const CameraWatch&) = delete;
    CameraWatch& operator=(const CameraWatch&) = delete;

    // The camera was chosen (at start, in the pop-up) and is being opened.
    void opening(const DeviceMoniker& camera);
    // The first frame since the camera was (re)opened arrived.
    void frameArrived();
    // The camera could not be opened, or stopped by itself; it is released.
    void failed(const QString& reason);
    // No camera is chosen any more.
    void closed();
    // The machine woke from sleep: a live camera that brings no new frame
    // soon came back wedged, and is opened again at once.
    void machineWoke();

    const CameraStatus& status() const { return current; }

private:
    NotificationBus& bus;
    Scheduler& scheduler;
    Actions actions;
    std::optional<DeviceMoniker> chosen;
    CameraStatus current;
    std::chrono::seconds retryDelay = firstRetryDelay;
    Timer retryTimer;
    Timer firstFrameTimer;
    Timer watchdog;
    Timer wakeCheck;
    std::uint64_t framesSeen = 0;
    std::chrono::milliseconds lastNewFrameAt { 0 };

    void change(CameraStatus::State state, const QString& reason = {});
    void scheduleRetry();
    void awaitFirstFrame();
    void watchFrames();
    void checkFrames();
    void stopWatching();
    void retry();
    void deviceConnected(const DeviceMoniker& device);
    void deviceDisconnected(const DeviceMoniker& device);
    static QString describe(const CameraStatus& status);
};
