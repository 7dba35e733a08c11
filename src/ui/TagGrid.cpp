#include "ui/TagGrid.h"

#include "monitor/TagListModel.h"
#include "settings/AlarmSettings.h"
#include "ui/ColumnFit.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QIdentityProxyModel>

namespace plova {

namespace {

// A column's least width, in GridColumn order.
struct ColumnLayout
{
    int width;
    // Also shown whole, measured in the grid's font, so that the column
    // grows with the font where the width alone would cut it.
    const char *sample;
};

constexpr ColumnLayout kGridColumns[GridColumnCount] = {
    {30, "0000"},   {63, "Freezer 01"}, {135, "E00486D8DA1DF1A7"}, {81, "2008/05/22"}, {62, "00:00:00"}, {92, "-00.00"},
    {64, "00.00%"}, {68, ""},
};

// The tag list as the grid paints it: each row's state turned into the
// colours and the tool tip of all its cells.
class TagRowLook : public QIdentityProxyModel
{
public:
    TagRowLook(TagListModel &tags, const AlarmSettings &alarm, QObject *parent)
        : QIdentityProxyModel(parent),
          m_alarm(alarm)
    {
        setSourceModel(&tags);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        switch (role) {
        // Silence first: a silent tag's last reading is no longer news.
        case Qt::BackgroundRole:
            if (rowIs(index, TagListModel::SilentRole))
                return QBrush(QColor(TagGrid::kSilentRowColour));
            if (const std::optional<LimitSide> side = beyond(index))
                return QBrush(QColor(side == LimitSide::High ? TagGrid::kAboveRowColour : TagGrid::kBelowRowColour));
            return {};
        case Qt::ForegroundRole:
            return rowIs(index, TagListModel::StaleRole) ? QBrush(QColor(TagGrid::kStaleRowColour)) : QVariant();
        case Qt::ToolTipRole:
            if (rowIs(index, TagListModel::SilentRole))
                return QStringLiteral("No reading for %1 s or more").arg(m_alarm.silenceSeconds);
            if (const std::optional<LimitSide> side = beyond(index))
                return side == LimitSide::High ? QStringLiteral("Above its own high limit")
                                               : QStringLiteral("Below its own low limit");
            return {};
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    bool rowIs(const QModelIndex &index, TagListModel::Role state) const
    {
        return QIdentityProxyModel::data(index, state).toBool();
    }
    std::optional<LimitSide> beyond(const QModelIndex &index) const
    {
        const QVariant side = QIdentityProxyModel::data(index, TagListModel::BeyondRole);
        return side.isValid() ? std::optional(side.value<LimitSide>()) : std::nullopt;
    }

    const AlarmSettings &m_alarm;
};

} // namespace

TagGrid::TagGrid(TagListModel &tags, const AlarmSettings &alarm, QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("grdUID"));
    setModel(new TagRowLook(tags, alarm, this));
    std::vector<int> columnWidths;
    QStringList columnSamples;
    for (const ColumnLayout &column : kGridColumns) {
        columnWidths.push_back(column.width);
        columnSamples << QString::fromLatin1(column.sample);
    }
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    new ColumnFit(this, columnWidths, columnSamples);
}

} // namespace plova
