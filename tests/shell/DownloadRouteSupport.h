#pragma once

// The download window as the user reaches it: "Přístroje", the instrument's
// row, "Přijmout data"; and its OK.
#include "link_ui/DownloaderView.h"
#include "shell/MainFrame.h"
#include "shell/PristrojeDlg.h"
#include "shell/DeviceListCtrl.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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

} // namespace shelltest
