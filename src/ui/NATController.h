// The direct-access window: reachability, the local server's port, the
// router-mapping choice and the live stream's rate and viewer limit. Main thread; one instance for the whole
// run.
#pragma once

#include "platform/Platform.h"
#include "service/WebServiceApis.h"

#include <QObject>

#include <functional>
#include <memory>

namespace Ui {
class NATWindow;
}
class QSpinBox;
class QWidget;

class NATController : public QObject {
    Q_OBJECT
public:
    using RemoteCheckFactory = std::function<std::unique_ptr<RemoteCheckApi>()>;
    using ExternalAddress = std::function<QString()>;

    NATController(Platform platform, RemoteCheckFactory createRemoteCheck, ExternalAddress externalAddress);
    ~NATController() override;

    QWidget* natWindow() const { return window.get(); }
    Ui::NATWindow& form() const { return *ui; }

    void windowDidBecomeKey();
    void testRemoteConn();
    void receivedStatus(const QString& payload);
    void save();
    void cancel();
    bool isRunning() const { return running; }

private:
    Platform platform;
    RemoteCheckFactory createRemoteCheck;
    ExternalAddress externalAddress;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Ui::NATWindow> ui;
    // Earlier checks stay alive until they end, so each reports its outcome.
    std::vector<std::unique_ptr<RemoteCheckApi>> checks;
    bool running = false;

    void saveStreamSetting(const char* key, const QSpinBox* box);
    bool eventFilter(QObject* watched, QEvent* event) override;
};
