/*
 * Turns an archive's event records into a time-ordered list of rows and shows them in a two-column
 * table of times and descriptions. BuildEventRows makes one pass over the records. It keeps the
 * states (types 4 to 6) that are still open and writes a row when a state begins, is found
 * lasting, or ends; every other record becomes a row as it is. CPanelEventList collects records
 * from the archive data into m_entries in AddEvent, rebuilds the whole table from them through
 * BuildEventRows, and then puts the scroll position back. resizeEvent lays out the caption and the
 * table by hand.
 */
#include "charts/PanelEventList.h"

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivRecord.h"
#include "platform/Cp1250.h"
#include "platform/StringTable.h"
#include "platform/Time32.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace charts {

namespace {

// States are the types 4 to 6; type 0 marks the period's end, and any other type is a single
// event.
bool IsState(std::uint8_t type)
{
    return type >= 4 && type <= 6;
}

// Already there when the period began: an error from its first record on, an
// alarm from the first or second.
bool LastingFromStart(const CArchivEventItem& e)
{
    return e.type == 4 ? e.sampleIndex == 0 : e.sampleIndex < 2;
}

// Seen in the measurement before (an error in the same or a later one).
bool Continues(const CArchivEventItem& open, const CArchivEventItem& e)
{
    // An alarm last seen at sample 3 continues at sample 4 (3 + 1 >= 4) but not at 5; an error
    // last seen at 3 continues only at sample 3 or earlier.
    return e.type == 4 ? open.sampleIndex >= e.sampleIndex : open.sampleIndex + 1 >= e.sampleIndex;
}

} // namespace

std::vector<CEventRow> BuildEventRows(const CArchivEventList& entries)
{
    std::vector<CEventRow> rows;
    // States begun and not yet ended, each holding the sample index and time at which it was last
    // seen.
    std::vector<CArchivEventItem> open;
    // The sample index of the last type-0 record; states last seen before it are ended when the
    // pass closes.
    int periodEnd = 0;
    // A row's time is always the record's own; suffixId 0 appends nothing to the text.
    const auto add = [&rows](const CArchivEventItem& e, int suffixId) {
        QString text = platform::FromCp1250(e.data);
        if (suffixId)
            text += platform::LoadString(suffixId);
        rows.push_back({e.time, text});
    };
    for (const CArchivEventItem& e : entries) {
        if (e.type == 0) {
            periodEnd = e.sampleIndex;
            continue;
        }
        if (!IsState(e.type)) {
            add(e, 0);
            continue;
        }
        // The whole text names the state: "Alarm 1" is not "Alarm 10".
        auto found = std::find_if(open.begin(), open.end(), [&e](const CArchivEventItem& o) { return o.data == e.data; });
        bool continued = false;
        if (found != open.end()) {
            if (Continues(*found, e)) {
                // The open entry moves on to this record, so its later end row carries the time
                // the state was last seen.
                found->sampleIndex = e.sampleIndex;
                found->time = e.time;
                continued = true;
            } else {
                // After a gap the old occurrence ends at its last-seen time, and this record
                // starts a new one below.
                add(*found, platform::IDS_EVENT_END);
                open.erase(found);
            }
        }
        if (e.type == 4) {
            // An error ends every other state.
            std::erase_if(open, [&](const CArchivEventItem& o) {
                // An error with the same text stays open, so a continuing error does not end
                // itself.
                const bool ends = o.type != 4 || o.data != e.data;
                if (ends)
                    add(o, platform::IDS_EVENT_END);
                return ends;
            });
        }
        if (!continued) {
            open.push_back(e);
            // A state already present in the period's first samples is shown as lasting, not as
            // beginning.
            add(e, LastingFromStart(e) ? platform::IDS_EVENT_DURATION : platform::IDS_EVENT_BEGIN);
        }
    }
    // States still open at the end are ended if last seen before the period's end, and otherwise
    // shown as lasting.
    for (const CArchivEventItem& o : open)
        add(o, o.sampleIndex < periodEnd ? platform::IDS_EVENT_END : platform::IDS_EVENT_DURATION);
    // Stable, so rows of equal time keep the order they were written in: for example, the end rows
    // an error causes stay before the error's own row.
    std::stable_sort(rows.begin(), rows.end(), [](const CEventRow& a, const CEventRow& b) { return a.time < b.time; });
    return rows;
}

} // namespace charts

CPanelEventList::CPanelEventList(QWidget* parent) : QWidget(parent)
{
    m_caption = new QLabel(QStringLiteral("Alarmy a události:"), this);
    m_list = new QTableWidget(0, 2, this);
    m_list->setHorizontalHeaderLabels(
        {platform::LoadString(platform::IDS_COLUMN_TIME), platform::LoadString(platform::IDS_COLUMN_DESCRIPTION)});
    // 100 pixels of the classic dialog font; as wide as a time in this one.
    const int timeWidth = m_list->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00 00:00:00")) + 12;
    m_list->setColumnWidth(0, std::max(100, timeWidth));
    m_list->setWordWrap(false);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    m_list->setColumnWidth(1, 500);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // The description column is wider than the list in every window that
    // embeds it: a caption centred over it would lie beyond the edge.
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void CPanelEventList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_caption->setGeometry(8, 5, width() - 10, 15);
    m_list->setGeometry(5, 25, width() - 10, height() - 32);
    const int fontHeight = m_list->fontMetrics().height();
    // The bold caption font is rebuilt only when the table's font height changed, not on every
    // resize.
    if (fontHeight != m_fontHeight) {
        m_fontHeight = fontHeight;
        QFont bold = m_list->font();
        // For a 16-pixel line with a descent of 4, the caption is 14 pixels high.
        bold.setPixelSize(fontHeight + 2 - m_list->fontMetrics().descent());
        bold.setBold(true);
        m_caption->setFont(bold);
    }
}

void CPanelEventList::Rebuild()
{
    const std::vector<charts::CEventRow> rows = charts::BuildEventRows(m_entries);
    // Clearing to zero rows first deletes every old item, so no row keeps a stale text.
    m_list->setRowCount(0);
    m_list->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const charts::CEventRow& row = rows[std::size_t(i)];
        m_list->setItem(i, 0, new QTableWidgetItem(platform::CTime(row.time).Format(QStringLiteral("%d.%m.%y %H:%M:%S"))));
        m_list->setItem(i, 1, new QTableWidgetItem(row.text));
    }
}

void CPanelEventList::AddEvent(CArchivData* data)
{
    if (!data)
        return;
    // Pending records reset the count of quiet refreshes. Without them, collection goes on for at
    // most kQuietRefreshes calls and then stops until records are pending again.
    if (data->HasPendingRecords()) {
        m_refreshes = 0;
    } else {
        if (m_refreshes >= kQuietRefreshes)
            return;
        ++m_refreshes;
    }
    data->CollectEvents(m_entries);
    // The scroll position is read before the rebuild empties the table.
    const int vertical = m_list->verticalScrollBar()->value();
    const int horizontal = m_list->horizontalScrollBar()->value();
    Rebuild();
    m_list->doItemsLayout(); // the bars' ranges of the new rows, before the old position goes back
    m_list->verticalScrollBar()->setValue(vertical);
    m_list->horizontalScrollBar()->setValue(horizontal);
}

int CPanelEventList::RowCount() const
{
    return m_list->rowCount();
}

QString CPanelEventList::RowTime(int row) const
{
    const QTableWidgetItem* item = m_list->item(row, 0);
    // Empty when the row has no item, for example at an index past the last row.
    return item ? item->text() : QString();
}

QString CPanelEventList::RowText(int row) const
{
    const QTableWidgetItem* item = m_list->item(row, 1);
    return item ? item->text() : QString();
}
