// The about window: name, version and where to get help. Main thread; lives
// for the whole run, owned by the window set.
#pragma once

#include <memory>

namespace Ui {
class AboutWindow;
}
class QWidget;
struct Platform;

class AboutController {
public:
    explicit AboutController(const Platform& platform);
    ~AboutController();

    QWidget* aboutWindow() const { return window.get(); }
    Ui::AboutWindow& form() const { return *ui; }
    void show();

private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Ui::AboutWindow> ui;
};
