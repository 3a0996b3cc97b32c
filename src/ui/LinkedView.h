// A page of a setup wizard, linked to the pages its next and previous steps
// show. Main thread; owned by its wizard's content box, like its linked pages.
#pragma once

#include <QPointer>
#include <QWidget>

class LinkedView : public QWidget {
    Q_OBJECT
public:
    explicit LinkedView(QWidget* parent = nullptr);

    LinkedView* nextView() const { return next; }
    void setNextView(LinkedView* view) { next = view; }
    LinkedView* prevView() const { return previous; }
    void setPrevView(LinkedView* view) { previous = view; }

private:
    // The linked pages belong to the same box; the guards keep a page that
    // is already gone from being shown.
    QPointer<LinkedView> next;
    QPointer<LinkedView> previous;
};
