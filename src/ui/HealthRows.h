// The station's health as rows of the status panel: a coloured mark, the
// area and its text, kept up to date while the health changes. Main thread;
// owned by the status panel, its widgets by the panel's grid.
#pragma once

#include "app/StationHealth.h"

#include <QCoreApplication>
#include <QObject>

#include <array>

class QGridLayout;
class QLabel;

class HealthRows : public QObject {
    Q_DECLARE_TR_FUNCTIONS(HealthRows)
public:
    HealthRows(StationHealth& health, QGridLayout& grid);

    static QColor markColour(StationHealth::State state);

private:
    struct Row {
        QLabel* mark = nullptr;
        QLabel* text = nullptr;
    };
    StationHealth& health;
    std::array<Row, StationHealth::areaCount> rows;

    void show(StationHealth::Area area);
    static QString areaTitle(StationHealth::Area area);
    static QString stateTitle(StationHealth::State state);
};
