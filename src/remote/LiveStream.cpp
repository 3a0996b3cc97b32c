#include "remote/LiveStream.h"

#include "capture/FrameSource.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "remote/GuessGuard.h"

#include <algorithm>

const QByteArray LiveStream::boundary = QByteArrayLiteral("zelvanorframe");

namespace {
HttpServerResponse streamHead()
{
    HttpServerResponse head;
    head.headers.emplace_back(QByteArrayLiteral("Content-Type"),
        QByteArrayLiteral("multipart/x-mixed-replace; boundary=") + LiveStream::boundary);
    // Every picture is new: nothing on the way may keep or hold one back.
    head.headers.emplace_back(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    head.headers.emplace_back(QByteArrayLiteral("X-Accel-Buffering"), QByteArrayLiteral("no"));
    return head;
}

HttpServerResponse full()
{
    HttpServerResponse refusal = HttpServerResponse::error(503);
    refusal.headers.emplace_back(
        QByteArrayLiteral("Retry-After"), QByteArray::number(qint64(LiveStream::retryAfter.count())));
    return refusal;
}

// Each part begins with the line break that ends the one before, so one head
// serves every viewer, whichever part it gets first.
QByteArray partHeadFor(const QByteArray& jpeg)
{
    return "\r\n--" + LiveStream::boundary
        + "\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(jpeg.size()) + "\r\n\r\n";
}
} // namespace

LiveStream::LiveStream(FrameSource& source, const SettingsStore& store, Scheduler& timers)
    : frames(source)
    , settings(store)
    , scheduler(timers)
{
}

LiveStream::~LiveStream()
{
    clock.reset();
    // The streams' own closings must not come back here.
    auto open = std::move(viewers);
    viewers.clear();
    for (auto& entry : open)
        entry.second.stream.close();
}

int LiveStream::rate(const SettingsStore& settings)
{
    return std::clamp(settings.intValue(QString::fromLatin1(Keys::SETTS_STREAM_RATE)), 1, highestRate);
}

int LiveStream::viewerLimit(const SettingsStore& settings)
{
    return std::max(0, settings.intValue(QString::fromLatin1(Keys::SETTS_STREAM_VIEWERS)));
}

bool LiveStream::add(const HttpServerRequest& request, const HttpResponder& responder)
{
    if (viewerCount() >= viewerLimit(settings)) {
        responder.send(full());
        return false;
    }
    const quint64 id = ++lastViewer;
    HttpStream stream = responder.stream(
        streamHead(), HttpStream::Events { [this, id] { offer(id); }, [this, id] { gone(id); } });
    if (!stream.isOpen())
        return true;
    viewers.emplace(id, Viewer { stream, 0 });
    Log::verbose(QStringLiteral("MyHTTPServer: stream: viewer from %1 (%2 watching)")
                     .arg(GuessGuard::sourceOf(request.peerAddress))
                     .arg(viewerCount()));
    if (!clock) {
        startClock(rate(settings));
        takePicture();
    } else {
        offer(id);
    }
    return true;
}

void LiveStream::startClock(int perSecond)
{
    clockRate = perSecond;
    clock = scheduler.repeating(std::chrono::milliseconds(1000 / perSecond), [this] { tick(); });
}

void LiveStream::tick()
{
    // A changed rate applies from the next step.
    const int wanted = rate(settings);
    if (wanted != clockRate)
        startClock(wanted);
    takePicture();
}

void LiveStream::takePicture()
{
    const std::optional<QByteArray> jpeg = frames.streamJpeg(std::chrono::milliseconds(1000 / clockRate));
    // No frame yet, or still the same picture (the camera is slower than the
    // stream, or shows a still): nothing new to send. The source hands the
    // same buffer out again for the same frame: no need to read it through.
    if (jpeg && jpeg->constData() != picture.constData() && *jpeg != picture) {
        picture = *jpeg;
        // Head and picture in one buffer, made once: each viewer's copy then
        // leaves in one call, cheaper at these sizes than a head and a memory
        // file sent apart.
        part = partHeadFor(picture) + picture;
        ++serial;
    }
    std::vector<quint64> ids;
    ids.reserve(viewers.size());
    for (const auto& entry : viewers)
        ids.push_back(entry.first);
    for (const quint64 id : ids)
        offer(id);
}

void LiveStream::offer(quint64 id)
{
    const auto found = viewers.find(id);
    if (found == viewers.end() || serial == 0 || picture.isEmpty())
        return;
    Viewer& viewer = found->second;
    // Still sending an earlier picture: this one is skipped, the latest
    // follows once that has left.
    if (viewer.sent == serial || viewer.stream.unsentBytes() > 0)
        return;
    viewer.sent = serial;
    viewer.stream.write(part, {});
}

void LiveStream::gone(quint64 id)
{
    viewers.erase(id);
    if (!viewers.empty())
        return;
    // Nobody watches: nothing more is taken from the source.
    clock.reset();
    clockRate = 0;
    picture.clear();
    part.clear();
}
