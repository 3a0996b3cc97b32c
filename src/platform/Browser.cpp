/*
 * Passes each URL to the desktop's registered handler through QDesktopServices.
 */
#include "platform/Browser.h"

#include <QDesktopServices>

void DesktopBrowser::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
