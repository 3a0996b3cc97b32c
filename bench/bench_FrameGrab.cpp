// Grab + JPEG of one camera frame against a bare tjCompress2 of the same
// frame, with and without the timestamp band, and with four privacy masks
// against none. Medians of interleaved runs.
#include "BenchResult.h"

#include "app/Defaults.h"
#include "capture/CameraData.h"
#include "capture/CurrentFrame.h"
#include "capture/FrameSource.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/QtScheduler.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// A picture with the detail of a camera image: colour bars, a gradient and
// sensor-like noise, so the encoder does representative work.
FramePtr cameraLikeFrame()
{
    constexpr int width = 320, height = 240;
    auto pixels = std::make_shared<std::vector<quint32>>(width * height);
    // The fixed seed gives the same noise on each start, so repeated runs encode the same picture.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    // Seven bars share the 320 columns through x * 7 / width: column 45 gives 315 / 320 = 0,
    // column 46 gives 322 / 320 = 1, and column 319 gives 6, the last index.
    const QRgb bars[]
        = { 0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000, 0xffc000c0, 0xffc00000, 0xff0000c0 };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb base = y < 160 ? bars[x * 7 / width] : qRgb(x * 255 / width, 255 - y, (x + y) % 256);
            // The clamp matters for channels at 0: noise of -12 would otherwise be masked to 8
            // bits by qRgb and turn a dark channel into 244.
            auto channel = [&](int value) { return std::clamp(value + noise(random), 0, 255); };
            (*pixels)[y * width + x] = qRgb(channel(qRed(base)), channel(qGreen(base)), channel(qBlue(base)));
        }
    }
    auto frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    // The stride is in bytes, 1280 for 320 pixels of four bytes each.
    frame->stride = width * 4;
    frame->pixels = reinterpret_cast<const uint8_t*>(pixels->data());
    // The raw pixel pointer above points into this vector, so the frame must share its ownership
    // or the pixels would be freed when this function returns.
    frame->storage = pixels;
    return frame;
}

// Takes its own copy because sorting reorders it. The list must not be empty; an even count yields
// the upper of the two middle values, index 1000 of 2000.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double micros(Work&& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}
} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // platform already set in the environment is kept.
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // A count below 1000, or text that atoi reads as 0, becomes 1000, so the medians always have
    // samples.
    const int runs = argc > 1 ? std::max(1000, atoi(argv[1])) : 2000;

    QTemporaryDir directory;
    SettingsStore settings(directory.filePath(QStringLiteral("bench.conf")));
    settings.registerDefaults(Defaults::registered());
    QtScheduler scheduler;
    NotificationBus bus;
    TimestampText timestamp;
    timestamp.set(QStringLiteral("Jan 5, 2010, 2:07:09 PM"));
    const FramePtr frame = cameraLikeFrame();
    FrameSource source(
        FrameSource::Environment { settings, bus, scheduler, timestamp, QRectF(0, 0, 320, 240) });
    source.currentFrame().swap(frame);
    // Sums the JPEG bytes of all the variants, warm-up included; printing it at the end gives the
    // timed work a visible result.
    size_t delivered = 0;

    // The same frame from a camera whose entry holds four masks, apart and overlapping.
    SettingsStore maskedSettings(directory.filePath(QStringLiteral("masked.conf")));
    maskedSettings.registerDefaults(Defaults::registered());
    const DeviceMoniker camera { QStringLiteral("video"), QStringLiteral("bench-serial"),
        QStringLiteral("Bench") };
    // The fourth mask, x 0.3 to 0.6 and y 0.4 to 0.75, overlaps the first in x 0.3 to 0.35, y 0.4
    // to 0.5, and the third in the same columns, y 0.65 to 0.75.
    maskedSettings.setValue(Keys::SETTS_DEVICE_MONIKERS,
        CameraData::encodeMonikers({ camera },
            { { QRectF(0.05, 0.2, 0.3, 0.3), QRectF(0.6, 0.25, 0.35, 0.2), QRectF(0.1, 0.65, 0.25, 0.3),
                QRectF(0.3, 0.4, 0.3, 0.35) } }));
    FrameSource maskedSource(
        FrameSource::Environment { maskedSettings, bus, scheduler, timestamp, QRectF(0, 0, 320, 240) });
    // This must be the moniker the masks were stored under above.
    maskedSource.currentFrame().setCamera(camera);
    maskedSource.currentFrame().swap(frame);
    auto maskedGrab
        = [&] { return micros([&] { delivered += static_cast<size_t>(maskedSource.uploadJpeg().size()); }); };

    tjhandle bare = tjInitCompress();
    // The worst-case size for these dimensions and subsampling, needed because TJFLAG_NOREALLOC
    // forbids the encoder to enlarge the buffer.
    unsigned long capacity = tjBufSize(320, 240, TJSAMP_420);
    unsigned char* buffer = tjAlloc(static_cast<int>(capacity));
    auto bareCompress = [&] {
        // Reset for each call, since tjCompress2 overwrites it with the length of the JPEG it
        // made.
        unsigned long size = capacity;
        tjCompress2(bare, frame->pixels, 320, frame->stride, 240, TJPF_BGRA, &buffer, &size, TJSAMP_420, 75,
            TJFLAG_NOREALLOC);
        delivered += size;
    };
    auto grab = [&](bool stamp) {
        // Switched outside the timed lambda, so the cost of changing the setting stays out of the
        // figure. The masked source has its own settings and does not see the switch.
        settings.setBool(Keys::SETTS_STAMP, stamp);
        return micros([&] { delivered += static_cast<size_t>(source.uploadJpeg().size()); });
    };

    std::vector<double> bareTimes, grabTimes, stampTimes, maskedTimes;
    for (int warm = 0; warm < 100; ++warm) {
        bareCompress();
        grab(false);
        grab(true);
        maskedGrab();
    }
    // Interleaved, so clock changes of the machine hit all four alike. The
    // grabs with and without masks take turns at coming first, so neither
    // finds the frame in the cache more often.
    for (int run = 0; run < runs; ++run) {
        bareTimes.push_back(micros(bareCompress));
        if (run % 2 == 0) {
            grabTimes.push_back(grab(false));
            maskedTimes.push_back(maskedGrab());
        } else {
            maskedTimes.push_back(maskedGrab());
            grabTimes.push_back(grab(false));
        }
        stampTimes.push_back(grab(true));
    }
    tjFree(buffer);
    tjDestroy(bare);

    const double bareMedian = median(bareTimes);
    const double grabMedian = median(grabTimes);
    const double stampMedian = median(stampTimes);
    const double maskedMedian = median(maskedTimes);
    std::printf("runs: %d each (bytes out: %zu)\n", runs, delivered);
    std::printf("bare tjCompress2:        %7.1f us\n", bareMedian);
    std::printf("grab + JPEG:             %7.1f us  (%.2f x bare, target <= 1.10)\n", grabMedian,
        grabMedian / bareMedian);
    std::printf("grab + stamp + JPEG:     %7.1f us  (%.2f x bare, target <= 1.40)\n", stampMedian,
        stampMedian / bareMedian);
    std::printf("grab + 4 masks + JPEG:   %7.1f us  (%.3f x no masks, target <= 1.05)\n", maskedMedian,
        maskedMedian / grabMedian);
    // The verdict compares the unrounded medians: 110.4 us against 100 us prints as 1.10 and still
    // misses.
    bool met = reportResult("grab + JPEG / bare encode", grabMedian / bareMedian, "<=", 1.10, "%.2f ×",
        grabMedian <= 1.1 * bareMedian);
    // The call stands left of && so that this result is reported even when an earlier target was
    // missed.
    met = reportResult("grab + stamp + JPEG / bare encode", stampMedian / bareMedian, "<=", 1.40, "%.2f ×",
              stampMedian <= 1.4 * bareMedian)
        && met;
    // Measured against the unmasked grab, not the bare encode, so only the added cost of the masks
    // counts.
    met = reportResult("grab + 4 masks + JPEG / grab + JPEG", maskedMedian / grabMedian, "<=", 1.05, "%.3f ×",
              maskedMedian <= 1.05 * grabMedian)
        && met;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
