#include "ui/HealthRows.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

// The report's area and state names are fixed words (--diagnose prints them
// for scripts); the panel shows them in the user's language.
QString HealthRows::areaTitle(StationHealth::Area area)
{
    using Area = StationHealth::Area;
    switch (area) {
    case Area::Settings:
        return tr("settings");
    case Area::Keyring:
        return tr("keyring");
    case Area::Service:
        return tr("service");
    case Area::Servers:
        return tr("servers");
    case Area::Xmpp:
        return tr("xmpp");
    case Area::Camera:
        return tr("camera");
    case Area::LocalServer:
        return tr("local-server");
    case Area::Router:
        return tr("router");
    case Area::Reachability:
        return tr("reachability");
    case Area::Privacy:
        return tr("privacy");
    }
    return StationHealth::areaName(area);
}

QString HealthRows::stateTitle(StationHealth::State state)
{
    switch (state) {
    case StationHealth::State::Ok:
        return tr("ok");
    case StationHealth::State::Warn:
        return tr("warn");
    case StationHealth::State::Fail:
        return tr("fail");
    default:
        return tr("unknown");
    }
}

HealthRows::HealthRows(StationHealth& health, QGridLayout& grid)
    : health(health)
{
    for (StationHealth::Area area : StationHealth::areas()) {
        const int index = static_cast<int>(area);
        auto* mark = new QLabel(QStringLiteral("\u25CF"));
        auto* name = new QLabel(areaTitle(area));
        auto* text = new QLabel;
        name->setObjectName(QStringLiteral("title-%1").arg(StationHealth::areaName(area)));
        mark->setObjectName(QStringLiteral("mark-%1").arg(StationHealth::areaName(area)));
        text->setObjectName(QStringLiteral("text-%1").arg(StationHealth::areaName(area)));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The grid's widget takes each label as its child.
        grid.addWidget(mark, index, 0, Qt::AlignTop);
        grid.addWidget(name, index, 1, Qt::AlignTop);
        grid.addWidget(text, index, 2);
        rows[index] = Row { mark, text };
        show(area);
    }
    grid.setColumnStretch(2, 1);
    connect(&health, &StationHealth::changed, this, &HealthRows::show);
}

QColor HealthRows::markColour(StationHealth::State state)
{
    switch (state) {
    case StationHealth::State::Ok:
        return QColor(0x2e, 0xa0, 0x43);
    case StationHealth::State::Warn:
        return QColor(0xe0, 0xa0, 0x00);
    case StationHealth::State::Fail:
        return QColor(0xd0, 0x30, 0x30);
    // Any state other than the three above gets a neutral grey.
    default:
        return QColor(0x90, 0x90, 0x90);
    }
}

void HealthRows::show(StationHealth::Area area)
{
    const StationHealth::Entry& entry = health.entry(area);
    Row& row = rows[static_cast<int>(area)];
    row.mark->setStyleSheet(QStringLiteral("color: %1;").arg(markColour(entry.state).name()));
    row.mark->setToolTip(stateTitle(entry.state));
    row.text->setText(entry.text);
    // When it changed, written as the locale writes a date and time.
    row.text->setToolTip(
        entry.changed.isValid() ? QLocale().toString(entry.changed, QLocale::ShortFormat) : QString());
}
