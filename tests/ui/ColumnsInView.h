#pragma once

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

namespace plova::test {

// Every shown column of the table ends within its view and is at least as
// wide as its title, so none is off screen or cut to nothing.
inline ::testing::AssertionResult allColumnsInView(QTableView &table)
{
    QApplication::processEvents(); // the pending refit
    const QHeaderView *header = table.horizontalHeader();
    const int room = table.viewport()->width();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const QString title = table.model()->headerData(column, Qt::Horizontal).toString();
        const int end = header->sectionViewportPosition(column) + header->sectionSize(column);
        if (end > room)
            return ::testing::AssertionFailure() << title.toStdString() << " ends at " << end << " of " << room;
        if (header->sectionSize(column) < header->sectionSizeHint(column))
            return ::testing::AssertionFailure() << title.toStdString() << " is " << header->sectionSize(column)
                                                 << " wide, its title needs " << header->sectionSizeHint(column);
    }
    return ::testing::AssertionSuccess();
}

} // namespace plova::test
