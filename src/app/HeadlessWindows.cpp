#include "app/HeadlessWindows.h"

#include <QCoreApplication>

WindowSetFactory HeadlessWindows::factory()
{
    return [](const Platform&) { return std::make_unique<HeadlessWindows>(); };
}

// As a closed last window does: the controller saves what it must, then the
// station ends. Once only, however many ways the end is asked for.
void HeadlessWindows::View::closeWindow()
{
    if (closed)
        return;
    closed = true;
    if (events)
        events->windowWillClose();
    QCoreApplication::quit();
}

// As a pop-up filled anew: the first entry is chosen when there is one.
void HeadlessWindows::View::setCameraNames(const QStringList& names)
{
    cameraCount = static_cast<int>(names.size());
    selected = cameraCount > 0 ? 0 : -1;
}

void HeadlessWindows::View::selectCamera(int index)
{
    selected = index >= 0 && index < cameraCount ? index : -1;
}
