// A capture session with at most one camera input. Every call is made on the
// main thread; the two frame handlers run on the streaming thread, the
// failure handler on the main thread. Owned by the capture control that
// created it.
#pragma once

#include "platform/capture/Frame.h"

#include <QString>

#include <chrono>
#include <functional>

class CaptureDevice;

class CaptureSession {
public:
    // Receives every 320 x 240 BGRA frame; must return quickly.
    using FrameHandler = std::function<void(FramePtr frame)>;
    // Told why a running session stopped by itself (the camera failed, went
    // away or ended its stream); the session is stopped by then.
    using FailureHandler = std::function<void(const QString& reason)>;

    virtual ~CaptureSession() = default;

    // Takes `device` (which stays owned by the caller and must outlive the
    // input) as the one input; false with a described error otherwise.
    virtual bool addInput(CaptureDevice& device, QString* error) = 0;
    // Detaches the input, stopping the session first when it runs.
    virtual void removeInput() = 0;
    virtual bool hasInput() const = 0;

    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;

    // The frame output (the current-frame buffer) and the preview feed. Once a
    // setter returns, the handler it replaced is no longer being called.
    virtual void setFrameHandler(FrameHandler handler) = 0;
    virtual void setPreviewHandler(FrameHandler handler) = 0;
    virtual void setFailureHandler(FailureHandler handler) = 0;
    // How many of the camera's frames are wanted. Zero: every one (a preview
    // is seen). Otherwise only so many that the frame delivered last is never
    // older than `gap`; the others are dropped before they are decoded, scaled
    // or converted. The first frame of a run is always delivered. Takes effect
    // from the next frame.
    virtual void setFramePacing(std::chrono::milliseconds gap) = 0;
};
