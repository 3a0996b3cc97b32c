// The status panel: what the two lamps of the main window mean, with ways
// to the direct-access window and help. Main thread; lives for the whole run, owned by the window set.
#pragma once

#include <QPoint>

#include <memory>

namespace Ui {
class StatusPanel;
}
class QWidget;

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

private:
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<Ui::StatusPanel> ui;
};
