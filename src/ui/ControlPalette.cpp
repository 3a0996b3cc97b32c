#include "ui/ControlPalette.h"

#include <QCheckBox>
#include <QPalette>
#include <QWidget>

void ControlPalette::applyDark(QWidget* window)
{
    window->setPalette(dark(window->palette()));
}

QPalette ControlPalette::dark(QPalette palette)
{
    palette.setColor(QPalette::Button, QColor(0x34, 0x37, 0x3e));
    palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf3, 0xf5));
    palette.setColor(QPalette::Base, QColor(0x26, 0x29, 0x2e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2f, 0x35));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf3, 0xf5));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x34, 0x37, 0x3e));
    palette.setColor(QPalette::ToolTipText, QColor(0xf2, 0xf3, 0xf5));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x84, 0x8c));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x84, 0x8c));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x84, 0x8c));
    palette.setColor(QPalette::Link, QColor(0x7a, 0xb4, 0xf5));
    palette.setColor(QPalette::LinkVisited, QColor(0xa9, 0x8e, 0xe6));
    return palette;
}

void ControlPalette::makeLamp(QCheckBox* box)
{
    // A 14px indicator plus a 1px border on both sides is 16px across, so the 8px radius makes a
    // full circle.
    box->setStyleSheet(QStringLiteral(
        "QCheckBox { color: #f2f3f5; spacing: 6px; }"
        "QCheckBox::indicator { width: 14px; height: 14px; border-radius: 8px;"
        " border: 1px solid #0d0e10; background: qradialgradient(cx:0.4, cy:0.35, radius:0.7,"
        " fx:0.4, fy:0.35, stop:0 #6b6f77, stop:1 #3b3e44); }"
        "QCheckBox::indicator:checked { background: qradialgradient(cx:0.4, cy:0.35, radius:0.7,"
        " fx:0.4, fy:0.35, stop:0 #b6ffb0, stop:0.5 #3fd94f, stop:1 #1d8a2a); }"));
}
