#include "ui/AboutController.h"

#include "platform/Configuration.h"
#include "platform/Keys.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/WindowLook.h"
#include "ui_AboutWindow.h"

#include <QPushButton>
#include <QWidget>

AboutController::AboutController(const Platform& platform)
    : window(std::make_unique<QWidget>())
    , ui(std::make_unique<Ui::AboutWindow>())
{
    ui->setupUi(window.get());
    const Configuration& config = platform.config;
    ui->lblVersion->setText(QObject::tr("Version %1").arg(platform.settings.text(Keys::SETTS_APP_VERSION)));
    ui->lblSupport->setText(QObject::tr("Service: %1\nWeb site: %2\nSupport: %3")
                                .arg(config.serviceHost, config.siteHost, config.supportEmail));
    QObject::connect(ui->butClose, &QPushButton::clicked, window.get(), &QWidget::close);
    WindowLook::centre(window.get());
    WindowLook::applyBackground(window.get());
}

// Defined here, where the types that the header only declares are complete, as unique_ptr needs.
AboutController::~AboutController() = default;

void AboutController::show()
{
    window->show();
    window->raise();
    window->activateWindow();
}
