#include "ui/TabOrder.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace {
bool takesTabFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->isWindow();
}

// The widgets of a layout item in reading order: a grid's (or form's) by
// row, then column; a box's as laid out.
void collectInLayoutOrder(QLayout* layout, QList<QWidget*>& order);

void collectWidget(QWidget* widget, QList<QWidget*>& order)
{
    if (widget->isWindow())
        return;
    if (takesTabFocus(widget)) {
        order << widget;
        // A compound input (a table, a combo box) keeps its parts to itself.
        return;
    }
    if (widget->layout())
        collectInLayoutOrder(widget->layout(), order);
    // Pages of a stack or tab widget hold no layout of their parent's.
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!order.contains(child) && (!widget->layout() || widget->layout()->indexOf(child) < 0))
            collectWidget(child, order);
    }
}

void collectItem(QLayoutItem* item, QList<QWidget*>& order)
{
    if (!item)
        return;
    if (QLayout* inner = item->layout())
        collectInLayoutOrder(inner, order);
    else if (QWidget* widget = item->widget())
        collectWidget(widget, order);
}

void collectInLayoutOrder(QLayout* layout, QList<QWidget*>& order)
{
    struct Placed {
        int row;
        int column;
        int index;
    };
    QList<Placed> places;
    for (int i = 0; i < layout->count(); ++i) {
        Placed place { 0, i, i };
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(i, &place.row, &place.column, &rowSpan, &columnSpan);
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &place.row, &role);
            place.column = role == QFormLayout::LabelRole ? 0 : 1;
        } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
            const bool reversed
                = box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop;
            place.column = reversed ? layout->count() - i : i;
        }
        places << place;
    }
    std::stable_sort(places.begin(), places.end(), [](const Placed& a, const Placed& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const Placed& place : places)
        collectItem(layout->itemAt(place.index), order);
}

} // namespace

void TabOrder::followLayout(QWidget* window)
{
    QList<QWidget*> order;
    if (window->layout())
        collectInLayoutOrder(window->layout(), order);
    QList<QWidget*> outside;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (takesTabFocus(widget) && !order.contains(widget) && widget->window() == window) {
            // Parts of an input already in the order (a combo box's field) stay with it.
            const bool part = std::any_of(
                order.begin(), order.end(), [widget](QWidget* input) { return input->isAncestorOf(widget); });
            if (!part)
                outside << widget;
        }
    }
    order += outside;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}
