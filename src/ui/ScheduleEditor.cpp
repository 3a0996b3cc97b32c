#include "ui/ScheduleEditor.h"

#include "capture/WeeklySchedule.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ScheduleEditor::ScheduleEditor(SettingsStore& settings, NotificationBus& bus, QWidget* parent)
    : QWidget(parent)
    , settings(settings)
    , bus(bus)
{
    setObjectName(QStringLiteral("schedule"));
    // Seven days of rows and a wrapped hint are taller than the other pages:
    // they scroll rather than squeeze the hint in a small window.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    // A screen reader names the scroll bars too.
    scroll->verticalScrollBar()->setAccessibleName(tr("Scroll the schedule up or down"));
    scroll->horizontalScrollBar()->setAccessibleName(tr("Scroll the schedule left or right"));
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Every widget below is a child of the scrolled page.
    auto* layout = new QFormLayout(page);
    broadcast = new QCheckBox(tr("Broadcast only during these times"), page);
    archive = new QCheckBox(tr("Archive only during these times"), page);
    layout->addRow(broadcast);
    layout->addRow(archive);
    for (int day = 0; day < 7; ++day) {
        days[day] = new QLineEdit(page);
        days[day]->setPlaceholderText(tr("for example 08:00-12:00, 22:00-06:30"));
        const QString name = QLocale().dayName(day + 1);
        days[day]->setAccessibleName(tr("Times on %1").arg(name));
        layout->addRow(name, days[day]);
    }
    auto* hint = new QLabel(tr("Local time. A window may run past midnight (22:00-06:30). Outside the "
                               "broadcast times the station is paused; the pause switch overrides the "
                               "schedule until its next change."),
        page);
    hint->setWordWrap(true);
    layout->addRow(hint);
    problem = new QLabel(page);
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #e66;"));
    layout->addRow(problem);
    saveNow = new QPushButton(tr("Save"), page);
    layout->addRow(saveNow);
    connect(saveNow, &QPushButton::clicked, this, [this] { save(); });
}

void ScheduleEditor::load()
{
    const WeeklySchedule schedule
        = WeeklySchedule::parse(settings.text(Keys::SETTS_SCHEDULE)).value_or(WeeklySchedule {});
    for (int day = 0; day < 7; ++day)
        days[day]->setText(WeeklySchedule::windowsText(schedule.days[day]));
    broadcast->setChecked(settings.boolValue(Keys::SETTS_SCHEDULE_BROADCAST));
    archive->setChecked(settings.boolValue(Keys::SETTS_SCHEDULE_ARCHIVE));
    problem->clear();
}

bool ScheduleEditor::save()
{
    WeeklySchedule schedule;
    for (int day = 0; day < 7; ++day) {
        const std::optional<QList<TimeWindow>> windows = WeeklySchedule::parseWindows(days[day]->text());
        if (!windows) {
            problem->setText(tr("The times on %1 cannot be read: write them as 08:00-12:00, "
                                "separated by commas. Nothing was saved.")
                                 .arg(QLocale().dayName(day + 1)));
            days[day]->setFocus();
            return false;
        }
        schedule.days[day] = *windows;
    }
    problem->clear();
    settings.setValue(Keys::SETTS_SCHEDULE, schedule.text());
    settings.setBool(Keys::SETTS_SCHEDULE_BROADCAST, broadcast->isChecked());
    settings.setBool(Keys::SETTS_SCHEDULE_ARCHIVE, archive->isChecked());
    bus.post(QString::fromLatin1(Keys::SCHEDULE_DID_CHANGE));
    return true;
}
