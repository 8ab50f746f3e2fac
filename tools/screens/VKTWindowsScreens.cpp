// The VKT live window in its pane arrangements, the measured-values dialog
// in each layout class, the received-data and displayed-quantities dialogs
// and the floating panel, over measurements of a four-phase installation.
#include "Screens.h"
#include "tools/screens/ScreensArchive.h"
#include "ScreensLive.h"

#include "analysers_vkt/VKTAktMer.h"
#include "analysers_vkt/VKT01Doc.h"
#include "analysers_vkt/VKTArchivView.h"
#include "analysers_vkt/ONVKT.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "platform/Settings.h"
#include "platform/ui/ChildFrame.h"
#include "analysers_vkt/VKTGrafAktual.h"
#include "analysers_vkt/VKTHodnotyDlg.h"
#include "analysers_vkt/VKTPrijimanaDataDlg.h"
#include "analysers_vkt/VKTPristrojPlochaFrm.h"
#include "analysers_vkt/VKTZobrazeneVelicinyDlg.h"
#include "archive/store/VKTArchivData.h"
#include "archive/store/VKTDisplayValues.h"
#include "link/Pristroj.h"
#include "model/Iden.h"
#include "model/VKTConfig.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/DocTemplate.h"

#include <QApplication>
#include <QCoreApplication>

#include <cmath>
#include <memory>

namespace {

// Builds one synthetic reading for the given minute, so that consecutive minutes differ smoothly.
// The temperature word rises by one each minute. The frequency word cycles through five values,
// 4998 to 5002. Each input follows its own sine swing, and the harmonics fall off with their
// order.
CAktData Measurement(int minute)
{
    CAktData v;
    const BYTE parts[2] = {0x00, 0xFF}; // four inputs, values and both kinds of harmonics
    v.CreateParts(parts, 2);
    v.SetTemperatureWord(std::int16_t(2340 + minute));
    v.SetFrequencyWord(std::int16_t(4998 + minute % 5));
    // GetPhase may return null for an input the created parts leave out; such inputs are skipped
    // rather than filled.
    for (int i = 0; i < CAktData::kInputs; ++i) {
        CAktPhase* ph = v.GetPhase(i);
        if (!ph)
            continue;
        // The swing stays within -1..1, and each input runs 7 minutes ahead of the one before it,
        // so the phases never move in step. For example, at minute 0 input 0 has swing 0, voltage
        // 9180 and current 21000.
        const double swing = std::sin((minute + 7 * i) / 5.0);
        ph->voltage = WORD(9180 + 30 * i + int(40 * swing));
        // Input 4 of a four-phase connection gives the voltage unbalance in
        // its line-voltage word (0.01 %).
        ph->lineVoltage = i < 3 ? WORD(15900 + 40 * i + int(60 * swing)) : WORD(48 + minute % 7);
        ph->current = WORD(21000 + 1500 * i + int(2500 * swing));
        // Powers as an analyser measures them: the apparent power of the
        // voltage and current words, split by an inductive phase angle.
        const double angle = 0.25 + 0.05 * i + 0.03 * swing;
        // At minute 0 on input 0 this gives 9180 × 0.025 × 21000 × 0.0002 = 963.9. The active
        // power is then 963.9 × cos 0.25 ≈ 933.9 and the reactive power is 963.9 × sin 0.25 ≈
        // 238.5.
        const double apparent = ph->voltage * 0.025 * ph->current * 0.0002;
        // The angle in radians is stored in ten-thousandths, so 0.25 is stored as 2500.
        ph->angle = std::int16_t(std::lround(angle * 10000));
        ph->activePower = float(apparent * std::cos(angle));
        ph->reactivePower = float(apparent * std::sin(angle));
        ph->thdU = WORD(210 + 25 * i);
        ph->thdI = WORD(920 + 60 * i);
    }
    // Channels 4 and up are filled as currents, the others as voltages. The fundamental is fixed
    // per channel. The higher odd orders fall as 1/(n+1) with a floor of 20: on channel 4 at n = 2
    // this gives 2600/3 − 36 = 830. The even orders have a floor of 10.
    for (int c = 0; c < CAktData::kChannels; ++c) {
        const bool current = c >= 4;
        if (CAktOddHarmonics* h = v.GetOddHarmonics(c))
            for (std::size_t n = 0; n < h->values.size(); ++n)
                h->values[n] = n == 0 ? WORD(current ? 21000 + 700 * c : 10000)
                                      : WORD(std::max<int>(20, (current ? 2600 : 380) / int(n + 1) - 9 * c));
        if (CAktEvenHarmonics* h = v.GetEvenHarmonics(c))
            for (std::size_t n = 0; n < h->values.size(); ++n)
                h->values[n] = WORD(std::max<int>(10, (current ? 700 : 90) / int(n + 2) + 3 * c));
    }
    return v;
}

// A VKT44RR, whose name the values dialog shows.
CIden Identification()
{
    CIden iden;
    iden.family = CIden::kFamilyAnalyser;
    iden.model = 0x2101;
    return iden;
}

// Declaring a four-phase connection here is what makes the fourth input's line-voltage word in
// Measurement read as the voltage unbalance.
CVKTConfig Config()
{
    CVKTConfig c;
    c.SetVtPrimary(1);
    c.SetCtPrimary(100);
    c.SetConnection(CVKTConfig::FourPhase);
    return c;
}

} // namespace

QORIN_SCREENS(VKTWindows)
{
    using namespace analysers_vkt;
    ui::CDocManager manager;
    // The live template has to be registered with this manager before OpenVKTLive can open a
    // window through it.
    AddVKTLiveTemplate(manager);
    // The entry writes its files under the group's own scratch folder, which Shot::scratchDir
    // creates on demand.
    auto entry = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, shot.scratchDir(), FALSE, CPristroj::kVKT);
    entry->m_nazev = QStringLiteral("Trafostanice T2");
    entry->m_merit = 0;
    // Everything below feeds or reads this archive, so without it the group stops after a single
    // failure.
    auto* data = dynamic_cast<CVKTArchivData*>(entry->GetArchivData());
    if (!data) {
        shot.fail(QStringLiteral("VKT entry without its archive data"));
        return;
    }
    data->AddConfigRecord(Config());
    data->AddIdenRecord(Identification());
    screens::FeedLiveMinutes(*data, 30, Measurement);

    struct Panes {
        bool graph, values, alarms, panel;
        const char* name;
    };
    // Each name encodes the shown panes as a bit sum: graph 1, values 2, alarms 4, panel 8. For
    // example, graph with panel gives mask9, and all four panes give mask15.
    const Panes variants[] = {
        {true, true, true, false, "CVKTAktMer-mask7"},  {true, true, true, true, "CVKTAktMer-mask15"},
        {true, true, false, false, "CVKTAktMer-mask3"}, {false, true, true, true, "CVKTAktMer-mask14"},
        {true, false, false, true, "CVKTAktMer-mask9"}, {false, true, false, false, "CVKTAktMer-mask2"},
        {true, false, true, true, "CVKTAktMer-mask13"},
    };
    for (const Panes& p : variants) {
        // Each variant gets a fresh window, which is closed again at the end of the loop body.
        auto* view = qobject_cast<CVKTAktMer*>(OpenVKTLive(manager, *entry));
        if (!view) {
            shot.fail(QStringLiteral("the VKT live window did not open"));
            return;
        }
        view->SetPanes(p.graph, p.values, p.alarms, p.panel);
        view->resize(1200, 800);
        // The message is sent rather than posted, so the panes already hold the fed minutes when
        // the picture is grabbed.
        platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
        shot.save(view, QString::fromLatin1(p.name));
        // Only the mask7 variant also saves the displayed-quantities dialog and the live graph, so
        // each of them is written just once.
        if (p.graph && p.values && p.alarms && !p.panel) {
            CVKTZobrazeneVelicinyDlg quantities;
            if (quantities.LoadFromGraph(*view->Graph()))
                shot.save(&quantities, QStringLiteral("CVKTZobrazeneVelicinyDlg"));
            else
                shot.fail(QStringLiteral("the displayed-quantities dialog did not load"));
            view->Graph()->resize(900, 500);
            shot.save(view->Graph(), QStringLiteral("CVKTGrafAktual-live"));
        }
        view->GetDocument()->OnCloseDocument();
        // Flushing the deferred deletes removes the closed view before the next variant opens its
        // own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    {
        CVKTPrijimanaDataDlg received;
        received.SetMask(entry->GetValueMask());
        shot.save(&received, QStringLiteral("CVKTPrijimanaDataDlg"));
    }

    OpenVKTPanel(*entry);
    // The panel is saved twice at different sizes, before and after ToggleData. CloseVKTPanel runs
    // whether or not the panel was found.
    if (CVKTPristrojPlochaFrm* floating = FindVKTPanel(*entry)) {
        floating->resize(420, 440);
        shot.save(floating, QStringLiteral("CVKTPristrojPlochaFrm-instrument"));
        floating->ToggleData();
        floating->resize(760, 520);
        shot.save(floating, QStringLiteral("CVKTPristrojPlochaFrm-values"));
    } else {
        shot.fail(QStringLiteral("the VKT floating panel did not open"));
    }
    CloseVKTPanel(*entry);

    // The values dialog alone, sized in dialog units to each layout class.
    const struct {
        QSize dlu;
        bool archive;
    } classes[8] = {{{740, 360}, false}, {{600, 360}, false}, {{740, 250}, false}, {{600, 250}, false},
                    {{300, 360}, false}, {{300, 250}, false}, {{300, 160}, false}, {{300, 110}, false}};
    for (int cls = 0; cls < 8; ++cls) {
        CVKTHodnotyDlg dialog;
        dialog.SetArchiveMode(classes[cls].archive);
        // The dialog is filled from the same fed archive data, sized to the number of rows the
        // dialog reports.
        dialog.SetValues(archive::vkt::FillValuesDialog(*data, dialog.DialogRows(), 0));
        dialog.resize(ui::DluToPixels(classes[cls].dlu, dialog.font()) + QSize(2, 2));
        shot.save(&dialog, QStringLiteral("CVKTHodnotyDlg-class%1").arg(cls));
        if (dialog.Class() != cls)
            shot.fail(QStringLiteral("values dialog in class %1 instead of %2").arg(dialog.Class()).arg(cls));
    }
    {
        // The record header (span, file, kind of values) is an archive's.
        CVKTHodnotyDlg dialog;
        dialog.SetArchiveMode(true);
        dialog.SetValues(archive::vkt::FillValuesDialog(*data, dialog.DialogRows(), 0));
        CPristrojStatusTexts texts;
        texts.ringStart = QStringLiteral("10.03 10:00");
        texts.ringFull = QStringLiteral("10.03 10:30");
        texts.archive = QStringLiteral("Trafostanice T2_Y24D0310.vkt");
        dialog.SetStatusTexts(texts);
        dialog.resize(ui::DluToPixels(classes[0].dlu, dialog.font()) + QSize(2, 2));
        shot.save(&dialog, QStringLiteral("CVKTHodnotyDlg-class0-archive"));
    }

    {
        platform::Settings settings;
        // The page loads its settings from the temporary home that main sets up, so its content
        // does not depend on the user running the tool.
        CONVKT page;
        page.Load(settings);
        page.resize(640, 760);
        shot.save(&page, QStringLiteral("CONVKT"));
    }

    // An archive recorded by the family writer, opened as the program opens
    // it, in each of its three modes.
    {
        CVKTArchivData writer;
        platform::CTime now(2024, 3, 10, 10, 0, 0);
        // The clock is captured by reference, so each reassignment of now below moves the time the
        // writer stamps on its records.
        writer.SetTimeSource([&now] { return now; });
        const QString base = shot.scratchDir() + QStringLiteral("/trafo");
        // Anything other than 1 is treated as a failed create, and the group stops there.
        if (writer.Create(40 * 60 * 10, 10, 60, base, CVKTArchivData::Extension(), TRUE, TRUE,
                          QStringLiteral("Trafostanice T2")) != 1) {
            shot.fail(QStringLiteral("the VKT archive was not created"));
            return;
        }
        // Four blocks, each with a config record, an identification record and ten readings for
        // minutes 0–39. Readings are 60 s apart and each block ends 1 s later, so the last reading
        // lands 2403 s after the start.
        for (int block = 0; block < 4; ++block) {
            writer.AddConfigRecord(Config());
            writer.AddIdenRecord(Identification());
            for (int i = 0; i < 10; ++i) {
                now = platform::CTime(now.GetTime() + 60);
                writer.AddMeasurementRecord(Measurement(block * 10 + i));
            }
            now = platform::CTime(now.GetTime() + 1);
            // The mode that EndBlock returns is passed straight on to Flush for the same block.
            const int mode = writer.EndBlock(FALSE, TRUE, 60);
            writer.Flush(FALSE, mode, QStringLiteral("Trafostanice T2"));
        }
        // The writer is closed before the file is reopened through the archive template, as the
        // program itself would open it.
        writer.Close();
        ui::CDocManager archives;
        AddVKTArchivTemplate(archives);
        ui::CDocTemplate* t = archives.FindTemplate(ui::CDocTemplate::regFileTypeId, QStringLiteral("VKTArchiv.Document"));
        auto* doc = t ? qobject_cast<CVKTArchivDoc*>(t->OpenDocumentFile(base + QStringLiteral(".vkt"), true)) : nullptr;
        auto* view = doc ? qobject_cast<CVKTArchivView*>(doc->FirstView()) : nullptr;
        if (!view) {
            shot.fail(QStringLiteral("the VKT archive view did not open"));
            return;
        }
        view->resize(1200, 800);
        // One pass of the event loop lets the freshly opened view settle before the modes are
        // switched.
        QApplication::processEvents();
        const char* const names[3] = {"CVKTArchivView-graph", "CVKTArchivView-list", "CVKTArchivView-statistics"};
        for (int mode = 0; mode < 3; ++mode) {
            screens::PickArchiveMode(view, mode);
            shot.save(view, QString::fromLatin1(names[mode]));
            if (mode == 0) {
                // The graph is saved once, in the first mode. Its fonts are created before the
                // grab.
                view->Graph()->SetSpinac(1);
                view->Graph()->resize(900, 520);
                view->Graph()->CreateFontsNow();
                shot.save(view->Graph(), QStringLiteral("CVKTGrafAktual-offline"));
            }
        }
        // The document is closed and its deferred deletes flushed, as for the live windows.
        doc->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
