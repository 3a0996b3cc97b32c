// Alerts as QMessageBox dialogs; without a display they are logged and taken
// as dismissed. Main thread.
#pragma once

#include "platform/Alerts.h"

class QtAlerts : public Alerts {
public:
    void show(Style style, const QString& message, const QString& informativeText, QWidget* parent) override;
    void showErrorSheet(const QString& errorDescription, QWidget* window) override;
};
