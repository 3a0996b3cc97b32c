// Modal alerts and error sheets behind a seam; tests answer them at once and
// record what was shown. Main thread.
#pragma once

#include <QString>

class QWidget;

class Alerts {
public:
    enum class Style { Informational, Warning, Critical };
    virtual ~Alerts() = default;
    // Runs modally until dismissed; one "OK" button.
    virtual void show(
        Style style, const QString& message, const QString& informativeText, QWidget* parent = nullptr)
        = 0;
    // The platform's standard alert built from an error, as a sheet on `window`
    // (window-modal, does not block the caller).
    virtual void showErrorSheet(const QString& errorDescription, QWidget* window) = 0;
    // Asks before something that cannot be undone: true when the user takes
    // `acceptText`. Cancel is the default button.
    virtual bool confirm(
        const QString& message, const QString& informativeText, const QString& acceptText, QWidget* parent)
        = 0;
};
