/*
 * Passes requests for the sign-in window and the first-run wizard to the plugged-in factory, or
 * else shows a small window with one line of text.
 */
#include "app/PlaceholderWindowFactory.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {
void showSelfOwnedWindow(const QString& title, const QString& text)
{
    // Released by Qt when the user closes it (WA_DeleteOnClose).
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(text, window));
    window->show();
}
} // namespace

void PlaceholderWindowFactory::createLoginWindow()
{
    if (real) {
        real->createLoginWindow();
        return;
    }
    showSelfOwnedWindow(QStringLiteral("Sign In"), QStringLiteral("Sign in to your webcam account."));
}

void PlaceholderWindowFactory::createFirstRunWizard()
{
    if (real) {
        real->createFirstRunWizard();
        return;
    }
    showSelfOwnedWindow(QStringLiteral("Welcome"), QStringLiteral("Set up your first camera."));
}
