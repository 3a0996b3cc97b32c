// Alerts as QMessageBox dialogs; without a display they are logged and taken
// as dismissed. Main thread.
// Only a headless station logs an alert's text too: the windows, whose alerts
// may show what the user asked to see (a stored password), do not run there.
#pragma once

#include "platform/Alerts.h"

#include <memory>

class QMessageBox;

class QtAlerts : public Alerts {
public:
    explicit QtAlerts(bool headless = false)
        : headless(headless)
    {
    }
    void show(Style style, const QString& message, const QString& informativeText, QWidget* parent) override;
    void showErrorSheet(const QString& errorDescription, QWidget* window) override;
    bool confirm(const QString& message, const QString& informativeText, const QString& acceptText,
        QWidget* parent) override;

    // The box show() shows, with an OK button, as wide as its title needs.
    static std::unique_ptr<QMessageBox> box(
        Style style, const QString& message, const QString& informativeText, QWidget* parent);

private:
    const bool headless;
};
