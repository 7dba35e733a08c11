#pragma once

#include <QTableView>

namespace plova {

struct AlarmSettings;
class TagListModel;

// The main window's tag grid: a view of the TagListModel. A silent tag's row
// shows on an orange background with a tool tip that says why, and the rows
// of tags not heard since the reader stopped answering are greyed, and a tag
// beyond its own limits is red above and blue below while it is; the view's
// model gives each row's state as those looks in its colour and tool tip
// roles. The columns keep the old form's least widths and grow with the font.
class TagGrid : public QTableView
{
    Q_OBJECT
public:
    // The background of a row whose tag has not been heard.
    static constexpr QRgb kSilentRowColour = 0xFFE0B0;
    // The text of the rows of tags not heard since the reader stopped answering.
    static constexpr QRgb kStaleRowColour = 0x909090;
    // The background of a row whose tag is above, or below, its own limits.
    static constexpr QRgb kAboveRowColour = 0xFFB8B8;
    static constexpr QRgb kBelowRowColour = 0xB8D4FF;

    // alarm gives the silence's length for the tool tip.
    TagGrid(TagListModel &tags, const AlarmSettings &alarm, QWidget *parent);
};

} // namespace plova
