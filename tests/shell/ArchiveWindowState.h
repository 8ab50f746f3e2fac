#pragma once

// What an archive window of any family holds: its window, the record its
// walk stands on, the texts it shows, and the measurements of its file as
// they now stand.
#include "archive/store/ArchivTempCopy.h"
#include "archive_docs/ArchivDocBase.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "platform/Time32.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

namespace shelltest {

inline std::pair<platform::CTime, platform::CTime> WindowOf(CArchivDocBase& document)
{
    platform::CTime start;
    platform::CTime end;
    document.Navigator().GetWindow(start, end);
    return {start, end};
}

// The record the window's walk stands on; zero for none.
inline platform::CTime CurrentRecordOf(CArchivDocBase* document)
{
    if (auto* qorin = qobject_cast<CArchivDoc*>(document))
        return qorin->GetFamilyArchiv().GetCurrentRecordTime();
    if (auto* duskar = qobject_cast<CDuskarArchivDoc*>(document))
        return duskar->GetFamilyArchiv().GetCurrentRecordTime();
    if (auto* vk = qobject_cast<CVKArchivDoc*>(document))
        return vk->GetFamilyArchiv().GetCurrentRecordTime();
    if (auto* vkr = qobject_cast<CVKRArchivDoc*>(document))
        return vkr->GetFamilyArchiv().GetCurrentRecordTime();
    if (auto* vkt = qobject_cast<CVKTArchivDoc*>(document))
        return vkt->GetFamilyArchiv().HasCurrentRecord() ? vkt->GetFamilyArchiv().GetCurrentTime() : platform::CTime();
    return platform::CTime();
}

// The times of the measurements of the archive `path` in the order of its
// ring, read from a copy as a second reader reads it.
inline std::vector<platform::CTime> MeasurementTimes(const QString& path)
{
    TArchivTempCopy<CArchivData> reader;
    std::vector<CArchivRecordList> blocks;
    std::vector<platform::CTime> times;
    if (!reader.OpenByPath(path) || !reader.ReadAllBlocks(blocks))
        return times;
    for (const CArchivRecordList& block : blocks)
        for (const CArchivRecord& r : block)
            if (r.IsData())
                times.push_back(platform::CTime(r.time));
    return times;
}

// Those of `times` from `from` to `to`, both included, in their order.
inline std::vector<platform::CTime> TimesBetween(const std::vector<platform::CTime>& times, platform::CTime from,
                                                 platform::CTime to)
{
    std::vector<platform::CTime> in;
    for (const platform::CTime& t : times)
        if (t >= from && t <= to)
            in.push_back(t);
    return in;
}

// The texts of the visible labels and line edits of a window (the values
// pane's heading with its record's time among them); a spin box's own edit
// holds a value, not a text of the window.
inline QStringList VisibleFieldTexts(const QWidget& view)
{
    QStringList texts;
    for (const QWidget* field : view.findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(field))
            text = label->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(field); edit && !edit->parent()->inherits("QAbstractSpinBox"))
            text = edit->text();
        if (!text.isEmpty() && field->isVisible())
            texts << text;
    }
    return texts;
}

} // namespace shelltest
