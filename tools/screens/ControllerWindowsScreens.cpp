/*
 * Captures the live measurement windows and floating panels of both controller families. Both live
 * templates go into one document manager. For each family a controller entry is built and its
 * archive is fed thirty minutes of identical readings. The live view is then opened once per pane
 * mask and once at its own size hint, and each is saved; the document is closed and deferred
 * deletes are flushed before the next open. Last, the floating panel is opened, saved before and
 * after ToggleData, toggled back and closed. The dynamic_cast on the entry's archive picks which
 * reading type is fed, and an archive of neither type ends the whole run.
 */
#include "Screens.h"
#include "ScreensLive.h"
#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "controllers/live/ControllerAktMer.h"
#include "controllers/live/ControllerDoc.h"
#include "controllers/panel/ControllerPlochaFrm.h"
#include "link/Pristroj.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DocTemplate.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>
#include <memory>

QORIN_SCREENS(ControllerWindows)
{
    using namespace controllers;
    ui::CDocManager manager;
    AddQorinLiveTemplate(manager);
    AddDuskarLiveTemplate(manager);
    struct Family {
        int type;
        const char* name;
        const char* prefix;
    };
    const Family families[] = {{CPristroj::kQorin, "Kompenzace T1", "CAktMer"},
                               {CPristroj::kDuskar, "Kompenzace T2", "CDuskarAktMer"}};
    for (const Family& family : families) {
        auto entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, shot.scratchDir(), FALSE, family.type);
        entry->m_nazev = QString::fromUtf8(family.name);
        entry->m_merit = 0;
        // Regulating on a 500/5 A transformer (the Duskar's voltage on a
        // 400 ratio): 51.0 A, 92.0 kV, a power factor of 0.92.
        if (auto* qorin = dynamic_cast<CQorinArchivData*>(entry->GetArchivData())) {
            CQorinAktData values;
            values.model = 3;
            values.ctWord = 0x8000 | 100;
            values.current = 2040;
            values.activeCurrent = 1877;
            values.reactiveCurrent = 800;
            values.cosPhi = 92;
            values.thdCode = 12;
            const BYTE harmonics[] = {47, 55, 6, 3, 2, 1};
            std::copy(std::begin(harmonics), std::end(harmonics), values.harmonicCode);
            values.state = 0x06;
            screens::FeedLiveMinutes(*qorin, 30, [&](int) { return values; });
        } else if (auto* duskar = dynamic_cast<CDuskarArchivData*>(entry->GetArchivData())) {
            CDuskarAktData values;
            values.model = 44;
            values.ctWord = 0x8000 | 100;
            values.vtCode = 40;
            values.freqCode = 78;
            values.current = 2040;
            values.activeCurrent = 1877;
            values.reactiveCurrent = 800;
            values.cosPhi = 92;
            values.voltage = 2300;
            values.voltageP = 2300;
            values.temperature = 31;
            values.state = 0x06;
            screens::FeedLiveMinutes(*duskar, 30, [&](int) { return values; });
        } else {
            shot.fail(QStringLiteral("controller entry without its archive data"));
            return;
        }
        // The arrangements that differ in shape.
        for (int mask : {1, 3, 6, 7, 9, 11, 13, 14, 15}) {
            // Every mask opens a fresh view; if the cast fails, the whole screen stops, and the
            // remaining family is skipped too.
            auto* view = dynamic_cast<CControllerAktMer*>(OpenControllerLive(manager, *entry));
            if (!view) {
                shot.fail(QStringLiteral("the controller live window did not open"));
                return;
            }
            view->SetPanes(mask);
            view->resize(900, 640);
            // The view receives the new-data message before the save, so the shot shows the fed
            // readings.
            platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
            shot.save(view, QStringLiteral("%1-mask%2").arg(QString::fromLatin1(family.prefix)).arg(mask));
            // Closing the document and flushing deferred deletes removes this view before the next
            // one opens.
            view->Document()->OnCloseDocument();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // A window never placed before, all four panes at the size it asks for.
        if (auto* view = dynamic_cast<CControllerAktMer*>(OpenControllerLive(manager, *entry))) {
            view->SetPanes(15);
            view->resize(view->sizeHint());
            platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
            shot.save(view, QStringLiteral("%1-first").arg(QString::fromLatin1(family.prefix)));
            view->Document()->OnCloseDocument();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const QString frameName = family.type == CPristroj::kDuskar ? QStringLiteral("CDuskarPristrojPlochaFrm")
                                                                     : QStringLiteral("CPristrojPlochaFrm");
        OpenControllerPanel(*entry);
        // The panel is looked up after being opened. If it is missing, a failure is logged, the
        // loop goes on, and the panel is still closed.
        if (CControllerPlochaFrm* frame = FindControllerPanel(*entry)) {
            shot.save(frame, frameName);
            frame->ToggleData();
            shot.save(frame, frameName + QStringLiteral("-values"));
            // Toggling a second time returns the panel to the state it had before the first shot.
            frame->ToggleData();
        } else {
            shot.fail(QStringLiteral("the floating panel did not open"));
        }
        CloseControllerPanel(*entry);
    }
}
