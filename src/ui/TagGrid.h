#pragma once

#include <QTableWidget>

namespace plova {

struct AlarmSettings;
class TagListModel;

// The main window's tag grid: shows a TagListModel cell by cell, a silent
// tag's row on an orange background with a tool tip that says why, and the
// rows of tags not heard since the reader stopped answering greyed. Its
// columns keep the old form's titles and least widths and grow with the
// font. The hidden CSV commands read
// and append its cells as they stand.
class TagGrid : public QTableWidget
{
    Q_OBJECT
public:
    // The background of a row whose tag has not been heard.
    static constexpr QRgb kSilentRowColour = 0xFFE0B0;
    // The text of the rows of tags not heard since the reader stopped answering.
    static constexpr QRgb kStaleRowColour = 0x909090;

    // alarm gives the silence's length for the tool tip.
    TagGrid(TagListModel &tags, const AlarmSettings &alarm, QWidget *parent);

    // The columns and their titles as the window first shows them (a CSV
    // load into an empty grid leaves six).
    void resetColumns();

private:
    void showRows(int first, int last);
    void showRowCount();

    TagListModel &m_tags;
    const AlarmSettings &m_alarm;
};

} // namespace plova
