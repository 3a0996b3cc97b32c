#include "ui/StatusPanel.h"

#include "ui/ControlPalette.h"
#include "ui/WindowLook.h"
#include "ui_StatusPanel.h"

#include <QGuiApplication>
#include <QScreen>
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

bool StatusPanel::isVisible() const { return panel->isVisible(); }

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

void StatusPanel::close() { panel->close(); }
