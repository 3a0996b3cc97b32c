// A capture session with at most one camera input. Every call is made on the
// main thread; the two handlers run on the streaming thread. Owned by the
// capture control that created it.
#pragma once

#include "platform/capture/Frame.h"

#include <QString>

#include <functional>

class CaptureDevice;

class CaptureSession {
public:
    // Receives every 320 x 240 BGRA frame; must return quickly.
    using FrameHandler = std::function<void(FramePtr frame)>;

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
};
