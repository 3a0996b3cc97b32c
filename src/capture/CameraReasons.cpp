#include "capture/CameraReasons.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

namespace {
// Each of the station's own reasons as it is logged, and the text it is
// translated from; the captures fill its %1, %2 in order. A capture that is
// itself a reason (what a camera said when it failed to open) is shown too.
struct Wording {
    const char* logged;
    const char* source;
    int nestedCapture; // the capture that is a reason of its own, or 0
};

const Wording wordings[] = {
    { "the camera did not start", QT_TRANSLATE_NOOP("CameraReasons", "the camera did not start"), 0 },
    { "the camera ended its stream", QT_TRANSLATE_NOOP("CameraReasons", "the camera ended its stream"), 0 },
    { "the camera was disconnected", QT_TRANSLATE_NOOP("CameraReasons", "the camera was disconnected"), 0 },
    { "unknown error", QT_TRANSLATE_NOOP("CameraReasons", "unknown error"), 0 },
    { "no frames for (\\d+) s", QT_TRANSLATE_NOOP("CameraReasons", "no frames for %1 s"), 0 },
    { "no first frame within (\\d+) s", QT_TRANSLATE_NOOP("CameraReasons", "no first frame within %1 s"), 0 },
    { "no frame within (\\d+) s of the machine waking",
        QT_TRANSLATE_NOOP("CameraReasons", "no frame within %1 s of the machine waking"), 0 },
    { "The camera “(.*)” is not connected\\.",
        QT_TRANSLATE_NOOP("CameraReasons", "The camera “%1” is not connected."), 0 },
    { "The camera “(.*)” is not open\\.", QT_TRANSLATE_NOOP("CameraReasons", "The camera “%1” is not open."),
        0 },
    { "The camera “(.*)” delivers no picture the station can use\\.",
        QT_TRANSLATE_NOOP("CameraReasons", "The camera “%1” delivers no picture the station can use."), 0 },
    { "The camera “(.*)” could not be opened: it offers no video source\\.",
        QT_TRANSLATE_NOOP("CameraReasons", "The camera “%1” could not be opened: it offers no video source."),
        0 },
    { "The camera “(.*)” could not be opened: (.*)",
        QT_TRANSLATE_NOOP("CameraReasons", "The camera “%1” could not be opened: %2"), 2 },
};
} // namespace

QString CameraReasons::shown(const QString& reason)
{
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> made;
        for (const Wording& wording : wordings)
            made.emplace_back(QRegularExpression::anchoredPattern(QString::fromUtf8(wording.logged)),
                QRegularExpression::DotMatchesEverythingOption);
        return made;
    }();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const QRegularExpressionMatch match = patterns[i].match(reason);
        if (!match.hasMatch())
            continue;
        const Wording& wording = wordings[i];
        const QString text = QCoreApplication::translate("CameraReasons", wording.source);
        const auto part = [&](int capture) {
            return capture == wording.nestedCapture ? shown(match.captured(capture))
                                                    : match.captured(capture);
        };
        // Both at once, so a camera's name holding "%2" stays as it is.
        return patterns[i].captureCount() == 2 ? text.arg(part(1), part(2))
            : patterns[i].captureCount() == 1  ? text.arg(part(1))
                                               : text;
    }
    return reason;
}
