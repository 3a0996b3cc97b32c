// The status panel: the station's health by area, with the report to copy
// and the log folder; what the two lamps of the main window mean, with ways
// to the direct-access window and help. Main thread; lives for the whole run, owned by the window set.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

namespace Ui {
class StatusPanel;
}
class Browser;
class HealthRows;
class QWidget;
class StationHealth;

class StatusPanel {
public:
    // What the panel's buttons beside the health rows do.
    struct Actions {
        std::function<void()> checkXmpp;
        std::function<void()> directAccess;
        std::function<void()> help;
    };

    StatusPanel();
    ~StatusPanel();

    QWidget* statusWindow() const { return panel.get(); }
    Ui::StatusPanel& form() const { return *ui; }

    bool isVisible() const;
    // Beside `mainWindow` where its screen has room, wholly on that screen.
    void showBeside(const QWidget& mainWindow);
    void close();
    // Shows `health` live; the log folder opens through `browser`.
    void attachHealth(StationHealth& health, Browser& browser, const QString& logDirectory);
    void attachActions(Actions actions);

    // The panel's frame position: right of `anchor`, else left of it, else
    // over it; inside `available` whatever the choice.
    static QPoint placeBeside(const QRect& anchor, const QSize& frame, const QRect& available);

private:
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<Ui::StatusPanel> ui;
    std::unique_ptr<HealthRows> rows;
    Actions actions;

    // The height its rows need at the present width: wrapped texts are never cut off.
    void fitToRows();
    void openLogFolder(Browser& browser, const QString& logDirectory);
};
