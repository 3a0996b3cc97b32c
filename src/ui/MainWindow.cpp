/*
 * Wraps a QMainWindow and its generated form behind plain setters and getters, so the controller
 * never touches a widget. Calls from the controller go straight to the form's widgets, which hold
 * the lamp, camera and live state. User actions travel the other way: a camera pick and the
 * window's close go to the events receiver, and changes in the preview's visibility go to a stored
 * handler. Both are optional and checked before use.
 */
#include "ui/MainWindow.h"

#include "ui/ControlPalette.h"
#include "ui/PreviewView.h"
#include "ui/WindowLook.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QMainWindow>

MainWindow::MainWindow()
    : mainWindow(std::make_unique<QMainWindow>())
    , ui(std::make_unique<Ui::MainWindow>())
{
    // Must come first: the lamps, the label and the preview used below exist only once the form is
    // set up.
    ui->setupUi(mainWindow.get());
    ControlPalette::applyDark(mainWindow.get());
    ControlPalette::makeLamp(ui->chkStatus);
    ControlPalette::makeLamp(ui->chkDirectStatus);
    setLiveMark(false);
    // Only the user's picks: filling or selecting from code does not emit activated.
    connect(ui->cboCameras, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (events)
            events->cameraSelectionChanged(index);
    });
    // The window is a plain QMainWindow, not a subclass, so its close can only be noticed through
    // a filter.
    mainWindow->installEventFilter(this);
    connect(ui->captureView, &PreviewView::seenChanged, this, [this](bool seen) {
        if (previewSeen)
            previewSeen(seen);
    });
}

MainWindow::~MainWindow()
{
    // The window is destroyed after this body, as a member; without this its last events could
    // reach a half-destroyed filter.
    mainWindow->removeEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The receiver hears of the close before the window handles it. The event is then passed on,
    // so the receiver cannot stop it here.
    if (watched == mainWindow.get() && event->type() == QEvent::Close && events)
        events->windowWillClose();
    return QObject::eventFilter(watched, event);
}

void MainWindow::centre()
{
    WindowLook::centre(mainWindow.get());
}

void MainWindow::applyWindowBackground()
{
    WindowLook::applyBackground(mainWindow.get());
}

void MainWindow::show()
{
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}

void MainWindow::closeWindow()
{
    mainWindow->close();
}

void MainWindow::setBroadcastName(const QString& name)
{
    ui->lblBroadcastName->setText(name);
}

void MainWindow::setStatusLamp(bool on)
{
    ui->chkStatus->setChecked(on);
}

bool MainWindow::statusLamp() const
{
    return ui->chkStatus->isChecked();
}

void MainWindow::setDirectStatusLamp(bool on)
{
    ui->chkDirectStatus->setChecked(on);
}

bool MainWindow::directStatusLamp() const
{
    return ui->chkDirectStatus->isChecked();
}

// The state lives in the label's "live" property, which liveMark reads back; the style sheet only
// shows it, so both must change together.
void MainWindow::setLiveMark(bool on)
{
    // Lit red like an on-air sign; dim while nothing goes up.
    ui->lblLive->setProperty("live", on);
    ui->lblLive->setStyleSheet(on
            ? QStringLiteral("QLabel { color: #ffffff; background: #d0342c; font-weight: bold;"
                             " border: 1px solid #d0342c; border-radius: 3px; padding: 0 5px; }")
            : QStringLiteral("QLabel { color: #6b6f77; background: transparent; font-weight: bold;"
                             " border: 1px solid #3b3e44; border-radius: 3px; padding: 0 5px; }"));
}

bool MainWindow::liveMark() const
{
    return ui->lblLive->property("live").toBool();
}

void MainWindow::setStatusButtonTitleColor(const QColor& color)
{
    WindowLook::setTextColor(ui->butStatus, color);
}

void MainWindow::setCameraNames(const QStringList& names)
{
    // Clearing loses the selection, so the caller has to select the camera again afterwards. With
    // no names the selected index is -1.
    ui->cboCameras->clear();
    ui->cboCameras->addItems(names);
}

int MainWindow::selectedCameraIndex() const
{
    return ui->cboCameras->currentIndex();
}

void MainWindow::selectCamera(int index)
{
    ui->cboCameras->setCurrentIndex(index);
}

QRect MainWindow::captureViewFrame() const
{
    return ui->captureView->geometry();
}

void MainWindow::setPreviewImage(const QImage& image)
{
    ui->captureView->setImage(image);
}

void MainWindow::setPreviewSeenHandler(std::function<void(bool seen)> handler)
{
    previewSeen = std::move(handler);
    // Told at once where it stands now.
    if (previewSeen)
        previewSeen(ui->captureView->canBeSeen());
}

QWidget* MainWindow::sheetWindow() const
{
    return mainWindow.get();
}
