/*
 * Builds one grid row for each health area and repaints a row whenever its area changes. The
 * constructor creates the labels, remembers the two that vary and fills them through show(). Later
 * the changed signal calls the same show(), which reads the current entry from StationHealth, so
 * no health state is copied here.
 */
#include "ui/HealthRows.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>

HealthRows::HealthRows(StationHealth& health, QGridLayout& grid)
    : health(health)
{
    for (StationHealth::Area area : StationHealth::areas()) {
        // The area's numeric value serves as both grid row and array slot, so it has to stay below
        // StationHealth::areaCount.
        const int index = static_cast<int>(area);
        auto* mark = new QLabel(QStringLiteral("\u25CF"));
        auto* name = new QLabel(StationHealth::areaName(area));
        auto* text = new QLabel;
        mark->setObjectName(QStringLiteral("mark-%1").arg(StationHealth::areaName(area)));
        text->setObjectName(QStringLiteral("text-%1").arg(StationHealth::areaName(area)));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The grid's widget takes each label as its child.
        grid.addWidget(mark, index, 0, Qt::AlignTop);
        grid.addWidget(name, index, 1, Qt::AlignTop);
        grid.addWidget(text, index, 2);
        // Stored before show(), which reaches the labels through this slot and would otherwise
        // meet null pointers.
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
    // name() yields the colour as hex text, so Ok becomes "color: #2ea043;".
    row.mark->setStyleSheet(QStringLiteral("color: %1;").arg(markColour(entry.state).name()));
    row.mark->setToolTip(StationHealth::stateName(entry.state));
    row.text->setText(entry.text);
    // An entry without a valid change time gets an empty tooltip, which also clears an earlier
    // one.
    row.text->setToolTip(entry.changed.isValid() ? entry.changed.toString(Qt::ISODate) : QString());
}
