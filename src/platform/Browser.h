// Opens a URL in the user's browser; tests record it instead. Main thread.
#pragma once

#include <QUrl>

class Browser {
public:
    virtual ~Browser() = default;
    // False when nothing on this desktop could open it.
    virtual bool open(const QUrl& url) = 0;
};

class DesktopBrowser : public Browser {
public:
    bool open(const QUrl& url) override;
};
