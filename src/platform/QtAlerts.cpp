#include "platform/QtAlerts.h"

#include <QMessageBox>

void QtAlerts::show(Style style, const QString& message, const QString& informativeText, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(style == Style::Critical      ? QMessageBox::Critical
                    : style == Style::Warning ? QMessageBox::Warning
                                              : QMessageBox::Information);
    box.setWindowTitle(message);
    box.setText(message);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void QtAlerts::showErrorSheet(const QString& errorDescription, QWidget* window)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zelvanor"), errorDescription,
                                QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose); // owned by its parent window until closed
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
