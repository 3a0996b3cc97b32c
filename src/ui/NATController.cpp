/*
 * Runs the direct-access window: it edits the HTTP port, the UPnP choice and the stream limits,
 * and shows whether the station can be reached from outside. Each activation of the window reloads
 * the fields from the settings and starts a remote check unless one is pending. The check's result
 * comes back as a notification on the bus, which updates the status label and clears the running
 * flag. Saving checks the port first, then stores the values and announces a changed port.
 */
#include "ui/NATController.h"

#include "platform/Alerts.h"
#include "platform/Keys.h"
#include "platform/Log.h"
#include "platform/LogSafe.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "remote/LiveStream.h"
#include "ui/WindowLook.h"
#include "ui_NATWindow.h"

#include <QEvent>
#include <QRegularExpression>

#include <algorithm>

using namespace Keys;

namespace {
// The most checks held at one time; starting another beyond this drops the oldest.
constexpr std::size_t keptChecks = 8;
// The server takes any number of viewers; the box stops at a generous one.
constexpr int mostViewersOffered = 1000;

// The port typed, or nothing when it is not a whole number from 0 to 65535.
std::optional<int> parsePort(const QString& text)
{
    // At most five digits, so the conversion below cannot overflow. Signs, inner spaces and the
    // empty text fail here; 70000 passes and is refused by the range check.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const int port = trimmed.toInt();
    if (port > 65535)
        return std::nullopt;
    return port;
}
} // namespace

NATController::NATController(
    Platform platform, RemoteCheckFactory createRemoteCheck, ExternalAddress externalAddress)
    : platform(platform)
    , createRemoteCheck(std::move(createRemoteCheck))
    , externalAddress(std::move(externalAddress))
    , window(std::make_unique<QWidget>())
    , ui(std::make_unique<Ui::NATWindow>())
{
    ui->setupUi(window.get());
    ui->spinStreamRate->setRange(1, LiveStream::highestRate);
    ui->spinStreamViewers->setRange(0, mostViewersOffered);
    connect(ui->butSave, &QPushButton::clicked, this, &NATController::save);
    connect(ui->butCancel, &QPushButton::clicked, this, &NATController::cancel);
    // The window is a plain QWidget, so its activation is noticed through this filter.
    window->installEventFilter(this);

    Log::verbose(QStringLiteral("NATController: awakeFromNib: Starting"));
    WindowLook::centre(window.get());
    WindowLook::applyBackground(window.get());
    WindowLook::setTextColor(ui->chkUPnP, Qt::white);
    WindowLook::showStatus(ui->lblStatus, false);
    running = false;
    platform.bus.addObserver(
        this, NOTIF_REMOTE_CHECK2, [this](const Notification& n) { receivedStatus(n.object.toString()); });
}

NATController::~NATController()
{
    // The observer's lambda holds this object, so it must be gone from the bus before the object
    // is.
    platform.bus.removeObserver(this);
}

bool NATController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window.get() && event->type() == QEvent::WindowActivate)
        windowDidBecomeKey();
    return QObject::eventFilter(watched, event);
}

void NATController::windowDidBecomeKey()
{
    // Reloading shows the stored values rather than what was typed before a cancel.
    ui->txtPort->setText(QString::number(platform.settings.intValue(SETTS_HTTP_PORT)));
    ui->chkUPnP->setChecked(platform.settings.intValue(SETTS_UPNP) == 1);
    ui->spinStreamRate->setValue(LiveStream::rate(platform.settings));
    ui->spinStreamViewers->setValue(LiveStream::viewerLimit(platform.settings));
    // Switching between windows while a result is awaited does not start a second check.
    if (!running)
        testRemoteConn();
}

void NATController::testRemoteConn()
{
    Log::verbose(
        QStringLiteral("NATController: testRemoteConn: Test remote connection to http://%1:%2/test.cgi")
            .arg(externalAddress ? LogSafe::text(externalAddress()) : QString())
            .arg(platform.settings.intValue(SETTS_HTTP_PORT)));
    // The factory may be empty, in which case no check is made.
    if (createRemoteCheck) {
        if (checks.size() >= keptChecks)
            checks.erase(checks.begin());
        checks.push_back(createRemoteCheck());
        checks.back()->checkRemoteConn();
    }
    running = true;
}

void NATController::receivedStatus(const QString& payload)
{
    Log::verbose(QStringLiteral("NATController: Remote Status = %1").arg(LogSafe::text(payload)));
    // Only this exact payload counts as reachable; any other text shows as unavailable.
    const bool reachable = payload == QLatin1String(REMOTE_CHECK_ON);
    WindowLook::showStatus(ui->lblStatus, reachable);
    ui->lblStatus->setText(reachable ? tr("Direct access available") : tr("Direct access unavailable"));
    running = false;
}

void NATController::save()
{
    Log::verbose(QStringLiteral("NATController: save"));
    const QString oldText = QString::number(platform.settings.intValue(SETTS_HTTP_PORT));
    const QString newText = ui->txtPort->text();
    // Compared as text, so " 8080" counts as a change from 8080 although it parses to the same
    // number, and the notifications are then posted.
    const bool changed = newText != oldText;
    const std::optional<int> port = parsePort(newText);
    // Checked before anything is written: a bad port leaves all settings as they were and the
    // window open. An untouched port is not checked, so it cannot block saving the other fields.
    if (changed && !port) {
        platform.alerts.show(Alerts::Style::Informational, tr("Invalid port"),
            tr("The port must be a whole number from 0 to 65535 (0 lets the system choose a free "
               "port)."),
            window.get());
        return;
    }
    platform.settings.setBool(SETTS_UPNP, ui->chkUPnP->isChecked());
    saveStreamSetting(SETTS_STREAM_RATE, ui->spinStreamRate);
    saveStreamSetting(SETTS_STREAM_VIEWERS, ui->spinStreamViewers);
    if (changed) {
        Log::verbose(QStringLiteral("NATController: save: New HTTP Port = %1").arg(newText));
        // A port is certain here, since a changed text without one returned above. It is stored
        // before the posts so that observers reading the setting find the new value.
        platform.settings.setValue(SETTS_HTTP_PORT, *port);
        platform.bus.post(NOTIF_HEARTBEAT);
        platform.bus.post(NOTIF_CHANGE_SERVER_PORT);
    }
    window->close();
    // Cleared even if a result is still due, so the next activation starts a fresh check.
    running = false;
}

void NATController::saveStreamSetting(const char* key, const QSpinBox* box)
{
    // Written only when changed, so a stored value beyond the box's range
    // stays as it is unless the box is touched.
    const int shown = std::clamp(platform.settings.intValue(key), box->minimum(), box->maximum());
    // With 5000 viewers stored and a limit of 1000, the clamped value is 1000; a box still at 1000
    // counts as untouched and 5000 stays stored.
    if (box->value() == shown)
        return;
    Log::verbose(QStringLiteral("NATController: save: %1 = %2").arg(QLatin1String(key)).arg(box->value()));
    platform.settings.setValue(key, box->value());
}

void NATController::cancel()
{
    Log::verbose(QStringLiteral("NATController: cancel"));
    // Nothing is written, and the next activation replaces the abandoned input.
    window->close();
    running = false;
}
