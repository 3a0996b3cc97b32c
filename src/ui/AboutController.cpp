#include "ui/AboutController.h"

#include "platform/Configuration.h"
#include "ui/WindowLook.h"
#include "ui_AboutWindow.h"

#include <QWidget>

AboutController::AboutController(const Configuration& config)
    : window(std::make_unique<QWidget>())
    , ui(std::make_unique<Ui::AboutWindow>())
{
    ui->setupUi(window.get());
    ui->lblVersion->setText(QObject::tr("Version %1").arg(QStringLiteral(ZELVANOR_VERSION)));
    ui->lblSupport->setText(QObject::tr("Support: %1").arg(config.supportEmail));
    WindowLook::centre(window.get());
    WindowLook::applyBackground(window.get());
}

AboutController::~AboutController() = default;

void AboutController::show()
{
    window->show();
    window->raise();
    window->activateWindow();
}
