// The capture session over a GStreamer pipeline: [camera bin] ! videoscale !
// videoconvert ! appsink (320 x 240 BGRA, latest frame only, never waiting).
// Paced, the frames not wanted are dropped where the camera's source hands
// them over when each stands alone (raw or JPEG), else once decoded, before
// the scaler.
// Calls on the main thread; frames arrive on the streaming thread; pipeline
// errors are carried to the main thread. Owned by the capture control.
#pragma once

#include "platform/capture/CaptureSession.h"
#include "platform/capture/FrameGate.h"
#include "platform/capture/GstHandles.h"

#include <QObject>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

class GstCaptureDevice;

class GstCaptureSession : public QObject, public CaptureSession {
public:
    GstCaptureSession();
    ~GstCaptureSession() override;

    bool addInput(CaptureDevice& device, QString* error) override;
    void removeInput() override;
    bool hasInput() const override { return input != nullptr; }
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return running; }
    void setFrameHandler(FrameHandler handler) override;
    void setPreviewHandler(FrameHandler handler) override;
    void setFailureHandler(FailureHandler handler) override { failureHandler = std::move(handler); }
    void setFramePacing(std::chrono::milliseconds gap) override;

private:
    GstHandle<GstElement> pipeline;
    GstElement* head = nullptr; // the scaler the camera links to; owned by the pipeline
    GstElement* sink = nullptr;
    GstElement* input = nullptr; // the camera bin while it is linked
    bool running = false;
    // Errors of an earlier run are ignored once the session was restarted.
    std::atomic<unsigned> runNumber { 0 };

    std::mutex handlerMutex;
    FrameHandler frameHandler;
    FrameHandler previewHandler;
    FailureHandler failureHandler; // main thread only

    FrameGate gate;
    // Whether the camera's source hands over frames that each stand alone, so
    // they are dropped there; else they are dropped before the scaler.
    std::atomic<bool> gatedAtSource { false };
    // The probes on the camera's source pads while it is linked.
    std::vector<std::pair<GstHandle<GstPad>, gulong>> sourceProbes;

    // Streaming thread only; the format of the frames being delivered.
    GstCaps* cachedCaps = nullptr;
    GstVideoInfo cachedInfo {};

    static GstPadProbeReturn atSource(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn beforeScaler(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    bool wanted(GstBuffer* buffer);
    void probeSources(GstElement* bin);
    void unprobeSources();
    static GstFlowReturn onNewSample(GstAppSink* appSink, gpointer self);
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    void deliver(GstSample* sample);
    void streamFailed(unsigned run, const QString& reason);
};
