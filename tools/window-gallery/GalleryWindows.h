// The program's windows with sample content, built through their real
// controllers on the caller's platform (its settings a throw-away file) and
// cameras: the main window, the status panel with a few failing rows, About,
// Preferences, Direct Access, the sign-in window, the first-run wizard and
// the add-camera wizard on its camera page, with a sample picture in the
// preview, and an alert as the preferences show one. For the window gallery
// (real parts) and the tests that look at every window (fakes). Main thread;
// the texts are those of the translation installed when it is built.
#pragma once

#include <QList>
#include <QString>

#include <memory>

class CaptureDevices;
class QWidget;
struct Platform;

class GalleryWindows {
public:
    // Both outlive the windows.
    GalleryWindows(const Platform& platform, CaptureDevices& cameras);
    ~GalleryWindows();

    struct Window {
        QString name; // the file name of its shot, without .png
        QWidget* widget;
    };
    // In the order the gallery shows them.
    QList<Window> windows() const;
    // All at once, side by side as far as the screen allows.
    void showAll();

    // "de", "pseudo" (every text longer, with accents) or "en"; an empty name
    // means the user's locale. False when there is no such translation.
    static bool installLanguage(const QString& name);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
