#pragma once

// The download window as the user reaches it: "Přístroje", the instrument's
// row, "Přijmout data"; and its OK.
#include "link_ui/DownloaderView.h"
#include "platform/Time32.h"
#include "shell/MainFrame.h"
#include "shell/PristrojeDlg.h"
#include "shell/DeviceListCtrl.h"
#include "tools/instrument_sim/PtySimulator.h"
#include "support/EventPass.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <set>

namespace shelltest {

// "Přístroje", the first row, "Přijmout data" (its question is answered by
// the scripted boxes), "Konec"; the download window it opened, null when
// there is not exactly one.
inline CDownloaderView* ReceiveFromInstrumentList(CMainFrame* frame)
{
    bool pressed = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* list = qobject_cast<CPristrojeDlg*>(QApplication::activeModalWidget());
        if (!list || !list->isVisible())
            return;
        if (pressed) {
            QMetaObject::invokeMethod(list->Button(CPristrojeDlg::IdEnd), &QPushButton::click,
                                      Qt::QueuedConnection);
            return;
        }
        pressed = true;
        list->List()->selectRow(0);
        QMetaObject::invokeMethod(list->Button(CPristrojeDlg::IdReceive), &QPushButton::click,
                                  Qt::QueuedConnection);
    });
    timer.start(20);
    frame->Action(CMainFrame::kInstrumentList)->trigger();
    timer.stop();
    const QList<CDownloaderView*> views = frame->findChildren<CDownloaderView*>();
    return views.size() == 1 ? views.front() : nullptr;
}

// The window's OK, then the events run until the window has gone (a
// generous bound).
inline bool FinishDownload(CDownloaderView& view, int limitSeconds = 240)
{
    QPointer<CDownloaderView> watched(&view);
    static_cast<QPushButton*>(view.Control(CDownloaderView::IdOk))->click();
    const QDeadlineTimer deadline(limitSeconds * 1000);
    while (!watched.isNull() && !deadline.hasExpired())
        testsupport::EventPass();
    return watched.isNull();
}

// The target chosen as the user chooses it: the mode's radio button
// ("Založit nový soubor" or "Připojit (doplnit) existující"), then `file`
// typed over what its edit shows.
inline void ChooseTarget(CDownloaderView& view, bool existing, const QString& file)
{
    QTest::mouseClick(view.Control(existing ? CDownloaderView::IdExistingMode : CDownloaderView::IdNewMode),
                      Qt::LeftButton);
    auto* edit =
        static_cast<QLineEdit*>(view.Control(existing ? CDownloaderView::IdExistingFile : CDownloaderView::IdNewFile));
    edit->selectAll();
    QTest::keyClicks(edit, file);
}

// "Připojit (doplnit) existující" with `file` typed in, then OK until the
// window has gone.
inline bool MergeInto(CDownloaderView& view, const QString& file)
{
    ChooseTarget(view, true, file);
    return FinishDownload(view);
}

// The VK analyser at `address` has recorded `written` records `period`
// seconds apart (whole minutes up to an hour; its ring keeps the newest
// 1000), the newest at `newest`; the times it then holds.
inline std::set<std::int64_t> MemoryRecordedEvery(sim::PtySimulator& line, std::uint8_t address,
                                                  std::uint64_t written, platform::CTime newest, int period)
{
    constexpr std::uint8_t kStatus = 0x14;
    constexpr std::size_t kRing = 1000;
    line.WithInstrument(address, [&](sim::Instrument& i) {
        i.FillArchive(0, kRing, 12, written);
        const auto bcd = [](int v) { return std::uint8_t(v / 10 * 16 + v % 10); };
        std::uint8_t* clock = i.blocks[kStatus].data() + 28;
        const int fields[] = {newest.GetYear() - 2000, newest.GetMonth(), newest.GetDay(),
                              newest.GetHour(),        newest.GetMinute(), newest.GetSecond()};
        for (int f = 0; f < 6; ++f)
            clock[f] = bcd(fields[f]);
        // The record period: minutes and seconds.
        i.blocks[kStatus][40] = bcd(period / 60);
        i.blocks[kStatus][41] = 0;
    });
    std::set<std::int64_t> times;
    const std::uint64_t held = std::min<std::uint64_t>(written, kRing);
    for (std::uint64_t n = 0; n < held; ++n)
        times.insert(std::int64_t(newest.GetTime()) - std::int64_t(n) * period);
    return times;
}

} // namespace shelltest
