// Alerts and Browser for tests: answered at once, everything recorded.
#pragma once

#include "platform/Alerts.h"
#include "platform/Browser.h"

#include <functional>
#include <vector>

class FakeAlerts : public Alerts {
public:
    struct Shown {
        Style style;
        QString message;
        QString informativeText;
        bool sheet = false;
        bool question = false;
    };
    std::vector<Shown> shown;
    // Runs inside show(), as if the user dismissed the alert.
    std::function<void(const Shown&)> onShow;

    void show(Style style, const QString& message, const QString& informativeText, QWidget*) override
    {
        shown.push_back({ style, message, informativeText, false });
        if (onShow)
            onShow(shown.back());
    }
    void showErrorSheet(const QString& errorDescription, QWidget*) override
    {
        shown.push_back({ Style::Warning, errorDescription, {}, true });
        if (onShow)
            onShow(shown.back());
    }
    // What confirm() answers, as if the user clicked the accepting button (true) or Cancel.
    bool confirmAnswer = true;
    bool confirm(const QString& message, const QString& informativeText, const QString&, QWidget*) override
    {
        shown.push_back({ Style::Warning, message, informativeText, false, true });
        if (onShow)
            onShow(shown.back());
        return confirmAnswer;
    }
};

class FakeBrowser : public Browser {
public:
    std::vector<QUrl> opened;
    // What open() answers: false plays a desktop with nothing to open the URL.
    bool opens = true;
    bool open(const QUrl& url) override
    {
        opened.push_back(url);
        return opens;
    }
};
