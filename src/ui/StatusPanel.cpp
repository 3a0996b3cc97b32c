#include "ui/StatusPanel.h"

#include "app/StationHealth.h"
#include "platform/Browser.h"
#include "ui/ControlPalette.h"
#include "ui/HealthRows.h"
#include "ui/WindowLook.h"
#include "ui_StatusPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

StatusPanel::StatusPanel()
    : panel(std::make_unique<QWidget>(nullptr, Qt::Tool))
    , ui(std::make_unique<Ui::StatusPanel>())
{
    ui->setupUi(panel.get());
    WindowLook::applyBackground(panel.get());
    ControlPalette::applyDark(panel.get());
    QObject::connect(ui->butClose, &QPushButton::clicked, panel.get(), &QWidget::close);
}

StatusPanel::~StatusPanel() = default;

bool StatusPanel::isVisible() const
{
    return panel->isVisible();
}

void StatusPanel::showAt(const QPoint& origin)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenBottom = screen ? screen->geometry().bottom() : 0;
    const QRect frame = panel->frameGeometry();
    panel->move(origin.x(), screenBottom - origin.y() - frame.height() + 1);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void StatusPanel::close()
{
    panel->close();
}

void StatusPanel::attachHealth(StationHealth& health, Browser& browser, const QString& logDirectory)
{
    rows = std::make_unique<HealthRows>(health, *ui->healthRows);
    QObject::connect(ui->butCopyReport, &QPushButton::clicked, panel.get(),
        [&health] { QGuiApplication::clipboard()->setText(health.report()); });
    QObject::connect(ui->butOpenLogs, &QPushButton::clicked, panel.get(),
        [&browser, logDirectory] { browser.open(QUrl::fromLocalFile(logDirectory)); });
}
