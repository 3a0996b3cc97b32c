#include "platform/QtAlerts.h"

#include "platform/AlertBoxWidth.h"
#include "platform/Log.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

// Its log lines begin "Alerts: ", the name the station has always logged
// them under; the texts are kept for whoever reads or greps the logs.

namespace {
// Without a display nobody can press "OK": a headless station (the demo,
// a server) takes every alert as dismissed at once instead of hanging.
bool noDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
} // namespace

void QtAlerts::show(Style style, const QString& message, const QString& informativeText, QWidget* parent)
{
    if (headless) {
        Log::warning(QStringLiteral("Alerts: show: \"%1\" (%2) answered OK, there is no display")
                         .arg(message, informativeText));
        return;
    }
    if (noDisplay()) {
        // Only the title: an informative text may carry a secret.
        Log::warning(QStringLiteral("Alerts: show: \"%1\" dismissed, there is no display").arg(message));
        return;
    }
    box(style, message, informativeText, parent)->exec();
}

std::unique_ptr<QMessageBox> QtAlerts::box(
    Style style, const QString& message, const QString& informativeText, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(style == Style::Critical ? QMessageBox::Critical
            : style == Style::Warning     ? QMessageBox::Warning
                                          : QMessageBox::Information);
    box->setWindowTitle(message);
    box->setText(message);
    box->setInformativeText(informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    AlertBoxWidth::fitTitle(*box);
    return box;
}

void QtAlerts::showErrorSheet(const QString& errorDescription, QWidget* window)
{
    if (headless || noDisplay()) {
        Log::warning(QStringLiteral("Alerts: showErrorSheet: \"%1\" dismissed, there is no display")
                         .arg(errorDescription));
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Zelvanor"), errorDescription, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose); // owned by its parent window until closed
    box->setWindowModality(Qt::WindowModal);
    AlertBoxWidth::fitTitle(*box);
    box->open();
}

bool QtAlerts::confirm(
    const QString& message, const QString& informativeText, const QString& acceptText, QWidget* parent)
{
    // Nobody can answer: the default button, which changes nothing.
    if (headless || noDisplay()) {
        Log::warning(
            QStringLiteral("Alerts: confirm: \"%1\" answered Cancel, there is no display").arg(message));
        return false;
    }
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(message);
    box.setText(message);
    box.setInformativeText(informativeText);
    QPushButton* accept = box.addButton(acceptText, QMessageBox::DestructiveRole);
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    AlertBoxWidth::fitTitle(box);
    box.exec();
    return box.clickedButton() == accept;
}
