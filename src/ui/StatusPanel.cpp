#include "ui/StatusPanel.h"

#include "app/StationHealth.h"
#include "platform/Browser.h"
#include "ui/ControlPalette.h"
#include "ui/HealthRows.h"
#include "ui/WindowLook.h"
#include "ui_StatusPanel.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {
// Between the main window's frame and the panel's.
constexpr int gapPixels = 8;

int clampInto(int position, int length, int first, int last)
{
    // Too long for the span: its start stays visible.
    return std::max(first, std::min(position, last - length + 1));
}
} // namespace

StatusPanel::StatusPanel()
    : panel(std::make_unique<QWidget>(nullptr, Qt::Tool))
    , ui(std::make_unique<Ui::StatusPanel>())
{
    ui->setupUi(panel.get());
    WindowLook::applyBackground(panel.get());
    ControlPalette::applyDark(panel.get());
    ui->lblLogFolder->hide();
    QObject::connect(ui->butClose, &QPushButton::clicked, panel.get(), &QWidget::close);
    QObject::connect(ui->butXMPPStatus, &QPushButton::clicked, panel.get(), [this] {
        if (actions.checkXmpp)
            actions.checkXmpp();
    });
    QObject::connect(ui->butNAT, &QPushButton::clicked, panel.get(), [this] {
        if (actions.directAccess)
            actions.directAccess();
    });
    QObject::connect(ui->butHelp, &QPushButton::clicked, panel.get(), [this] {
        if (actions.help)
            actions.help();
    });
}

StatusPanel::~StatusPanel() = default;

bool StatusPanel::isVisible() const
{
    return panel->isVisible();
}

QPoint StatusPanel::placeBeside(const QRect& anchor, const QSize& frame, const QRect& available)
{
    int x = anchor.right() + 1 + gapPixels;
    if (x + frame.width() - 1 > available.right()) {
        const int left = anchor.left() - gapPixels - frame.width();
        x = left >= available.left() ? left : x;
    }
    return { clampInto(x, frame.width(), available.left(), available.right()),
        clampInto(anchor.top(), frame.height(), available.top(), available.bottom()) };
}

void StatusPanel::showBeside(const QWidget& mainWindow)
{
    fitToRows();
    const QScreen* screen = mainWindow.screen() ? mainWindow.screen() : QGuiApplication::primaryScreen();
    const QRect anchor = mainWindow.frameGeometry();
    // Before its first show the panel's own frame is not known yet; the main
    // window's decoration is the best guess of it.
    const QSize decoration = panel->isVisible() ? panel->frameGeometry().size() - panel->size()
                                                : anchor.size() - mainWindow.size();
    const QSize frame = panel->size() + decoration.expandedTo(QSize(0, 0));
    const QRect available = screen ? screen->availableGeometry() : anchor;
    panel->move(placeBeside(anchor, frame, available));
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void StatusPanel::close()
{
    panel->close();
}

void StatusPanel::fitToRows()
{
    QLayout* layout = panel->layout();
    layout->activate();
    const int width = panel->width();
    const int needed
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int height = std::max(needed, layout->totalMinimumSize().height());
    if (height != panel->height())
        panel->resize(width, height);
}

void StatusPanel::attachHealth(StationHealth& health, Browser& browser, const QString& logDirectory)
{
    rows = std::make_unique<HealthRows>(health, *ui->healthRows);
    QObject::connect(&health, &StationHealth::changed, panel.get(), [this] { fitToRows(); });
    QObject::connect(ui->butCopyReport, &QPushButton::clicked, panel.get(),
        [&health] { QGuiApplication::clipboard()->setText(health.report()); });
    QObject::connect(ui->butOpenLogs, &QPushButton::clicked, panel.get(),
        [this, &browser, logDirectory] { openLogFolder(browser, logDirectory); });
    fitToRows();
}

void StatusPanel::attachActions(Actions given)
{
    actions = std::move(given);
}

void StatusPanel::openLogFolder(Browser& browser, const QString& logDirectory)
{
    if (browser.open(QUrl::fromLocalFile(logDirectory))) {
        ui->lblLogFolder->hide();
        return;
    }
    // Nothing on this desktop opens folders: the user can still go there by hand.
    ui->lblLogFolder->setText(QObject::tr("Nothing could open the log folder. It is %1")
                                  .arg(QDir::toNativeSeparators(logDirectory)));
    ui->lblLogFolder->show();
    fitToRows();
}
