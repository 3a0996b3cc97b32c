// The status panel: the station's health by area, with the report to copy
// and the log folder; what the two lamps of the main window mean, with ways
// to the direct-access window and help. Main thread; lives for the whole run, owned by the window set.
#pragma once

#include <QPoint>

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
    StatusPanel();
    ~StatusPanel();

    QWidget* statusWindow() const { return panel.get(); }
    Ui::StatusPanel& form() const { return *ui; }

    bool isVisible() const;
    // Lower-left corner at `origin`, screen coordinates with y counted upwards.
    void showAt(const QPoint& origin);
    void close();
    // Shows `health` live; the log folder opens through `browser`.
    void attachHealth(StationHealth& health, Browser& browser, const QString& logDirectory);

private:
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<Ui::StatusPanel> ui;
    std::unique_ptr<HealthRows> rows;
};
