// Opens a URL in the user's browser; tests record it instead. Main thread.
#pragma once

#include <QUrl>

class Browser {
public:
    virtual ~Browser() = default;
    virtual void open(const QUrl& url) = 0;
};

class DesktopBrowser : public Browser {
public:
    void open(const QUrl& url) override;
};
