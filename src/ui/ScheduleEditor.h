// The Schedule page of Preferences: per weekday the time windows as text
// ("08:00-12:00, 22:00-06:30"), and whether broadcasting and archiving keep
// to them. Saving refuses a day it cannot read, naming it, and keeps what
// was typed; a saved schedule is posted (Keys::SCHEDULE_DID_CHANGE).
// Main thread; the page is owned by the preferences window's stack.
#pragma once

#include <QWidget>

#include <array>

class NotificationBus;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;

class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    ScheduleEditor(SettingsStore& settings, NotificationBus& bus, QWidget* parent = nullptr);

    // Shows what the settings hold.
    void load();
    // False, with the reason shown, when a day cannot be read; nothing is stored then.
    bool save();

    QLineEdit* dayField(int dayIndex) const { return days[dayIndex]; }
    QCheckBox* broadcastBox() const { return broadcast; }
    QCheckBox* archiveBox() const { return archive; }
    QLabel* problemLabel() const { return problem; }
    QPushButton* saveButton() const { return saveNow; }

private:
    SettingsStore& settings;
    NotificationBus& bus;
    std::array<QLineEdit*, 7> days {};
    QCheckBox* broadcast = nullptr;
    QCheckBox* archive = nullptr;
    QLabel* problem = nullptr;
    QPushButton* saveNow = nullptr;
};
