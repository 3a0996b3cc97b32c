// The station's frame source over a test platform, with a clock of its own
// that tests set. It holds no frame until a test swaps one in.
#pragma once

#include "TestPlatform.h"

#include "capture/FrameSource.h"
#include "capture/TimestampText.h"

struct TestFrameSource {
    TimestampText timestamp;
    FrameSource source;

    explicit TestFrameSource(TestPlatform& test, QRectF stampRect = QRectF(0, 0, 320, 240))
        : source(FrameSource::Environment { *test.settings, test.bus, test.scheduler, timestamp, stampRect })
    {
    }
    CurrentFrame& frame() { return source.currentFrame(); }
};
