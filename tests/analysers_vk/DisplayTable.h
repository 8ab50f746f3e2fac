#pragma once

// What an analyser's windows show against what a simulated analyser serves:
// the analyser on a line, measured by its family's thread driven from the
// test, and the front panel and values dialog of the live window and of the
// floating panel read as the user reads them. The panel is stepped through
// its screens with its own keys; its display is read from the control's own
// state.
#include "link/LinkTestSupport.h"
#include "link/MereniTestSupport.h"

#include "controls/common/PanelControl.h"
#include "platform/Settings.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowMessage.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "shell/PristrojInfoDlg.h"
#include "tools/instrument_sim/PtySimulator.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace displaytable {

// What the display shows (the control's "shownText": windows or rows, then
// the prefixes).
inline QStringList Shown(const controls::CPanelControl* control)
{
    // QObject's property: the control's own `property` is its dispatch helper.
    return control ? static_cast<const QObject*>(control)->property("shownText").toStringList()
                   : QStringList{QStringLiteral("<no control>")};
}

// Clicks `key` (a rectangle in units of `base`) until the control's screen,
// read through dispatch id `scenar`, is `screen`; false when the keys do not
// reach it.
inline bool StepTo(controls::CPanelControl* control, int scenar, int screen, const controls::PanelRect& key,
                   int base = 0)
{
    if (!control)
        return false;
    for (int i = 0; i < 80 && control->Invoke(scenar).toInt() != screen; ++i)
        QTest::mouseClick(control, Qt::LeftButton, {}, control->mapRect(key, base).center());
    return control->Invoke(scenar).toInt() == screen;
}

// Screen -> what the display shows there.
using PanelRows = std::vector<std::pair<int, QStringList>>;
// Field id -> its text.
using FieldRows = std::vector<std::pair<int, QString>>;

// A panel and a values dialog that show one analyser.
template <class Dialog>
struct Place {
    const char* name;
    controls::CPanelControl* control;
    Dialog* dialog;
};

// Every place shows `panel` at its screens (reached by `stepTo`) and
// `fields` in its dialog.
template <class Dialog>
void ExpectShown(const std::vector<Place<Dialog>>& places, const PanelRows& panel, const FieldRows& fields,
                 const std::function<bool(controls::CPanelControl*, int)>& stepTo)
{
    for (const Place<Dialog>& place : places) {
        SCOPED_TRACE(place.name);
        ASSERT_NE(place.control, nullptr);
        for (const auto& [screen, shown] : panel) {
            ASSERT_TRUE(stepTo(place.control, screen)) << screen;
            EXPECT_EQ(Shown(place.control), shown) << "screen " << screen;
        }
        for (const auto& [id, text] : fields)
            EXPECT_EQ(place.dialog->FieldText(id), text) << "field " << id;
    }
}

// An identification the analyser answers (number, model and version words)
// and what the information dialog shows of it.
struct Identified {
    const char* name;
    std::uint16_t serial;
    std::uint16_t model;
    std::uint16_t version;
    QStringList shown;
};

// One analyser on a simulated line and its measuring entry.
class AnalyserOnLine : public mereni_test::MereniTest {
protected:
    ~AnalyserOnLine() override
    {
        entry.reset();
        env->SetLinkManager(nullptr);
    }

    void Start(const sim::Instrument& instrument, int type, const QString& name)
    {
        line.AddInstrument(instrument);
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
        const QString port = QString::fromStdString(line.SlavePath());
        ports.Add(port, 0);
        env->SetLinkManager(&manager);
        entry = MakeEntry(type, port);
        entry->m_nazev = name;
    }

    // The change counter the next values carry: the thread reads the
    // settings again when it moves.
    BYTE NextCounter() { return ++m_counter; }

    // The family's live window and floating panel over the entry, both
    // showing the front panel; each row served (`serve`), measured by the
    // family's thread and relayed to the live window, then read off both.
    // `Family` names the thread, the windows and how they are reached.
    template <class Family, class Row>
    void RunTable(const std::vector<Row>& rows, const std::function<void(const Row&)>& serve)
    {
        platform::Settings().WriteProfileInt(Family::kSection, QStringLiteral("isNahled"), 1);
        serve(rows.front());
        mereni_test::TDriven<typename Family::Thread> thread(env);
        ASSERT_EQ(thread.Activate(*entry), 1);
        ASSERT_TRUE(thread.Poll(FALSE));

        ui::CDocManager docs;
        Family::AddLiveTemplate(docs);
        auto* view = qobject_cast<typename Family::View*>(Family::OpenLive(docs, *entry));
        ASSERT_NE(view, nullptr);
        view->resize(1200, 900);
        view->show();
        Family::OpenPanel(*entry);
        auto* floating = Family::FindPanel(*entry);
        ASSERT_NE(floating, nullptr);
        floating->show();

        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            serve(row);
            // The first poll learns of the new settings, the next measures
            // under them.
            ASSERT_TRUE(thread.Poll(FALSE));
            ASSERT_TRUE(thread.Poll(FALSE));
            platform::SendMessageTo(view, platform::WM_NEW_DATA, 0, 0);
            ExpectShown<typename Family::Dialog>(
                {{"live window", Family::LiveControl(*view), view->Values()},
                 {"floating panel", floating->PanelDialog()->Control(), floating->Values()}},
                row.panel, row.dialog, &Family::StepTo);
        }

        Family::ClosePanel(*entry);
        view->GetDocument()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // "Informace o přístroji" from the family's live window menu for each
    // identification the analyser answers: the dialog's description, serial
    // number and firmware as the user reads them.
    template <class Family>
    void RunInformation(const std::vector<Identified>& rows)
    {
        ui::CDocManager docs;
        Family::AddLiveTemplate(docs);
        auto* view = qobject_cast<typename Family::View*>(Family::OpenLive(docs, *entry));
        ASSERT_NE(view, nullptr);
        for (const Identified& row : rows) {
            SCOPED_TRACE(row.name);
            line.WithInstrument(1, [&](sim::Instrument& i) {
                i.identification[0] = std::uint8_t(row.serial >> 8);
                i.identification[1] = std::uint8_t(row.serial);
                i.identification[2] = std::uint8_t(row.model >> 8);
                i.identification[3] = std::uint8_t(row.model);
                i.SetVersion(row.version);
            });
            QStringList shown;
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [&shown] {
                if (auto* dialog = qobject_cast<CPristrojInfoDlg*>(QApplication::activeModalWidget())) {
                    for (int field = 0; field < 3; ++field)
                        shown << dialog->FieldText(field);
                    dialog->accept();
                }
            });
            answer.start(20);
            QMenu menu;
            view->FillMenu(menu);
            QAction* info = nullptr;
            for (QAction* action : menu.actions())
                if (action->data().toInt() == kInfoCommand)
                    info = action;
            ASSERT_NE(info, nullptr);
            info->trigger();
            answer.stop();
            EXPECT_EQ(shown, row.shown);
        }
        view->GetDocument()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static constexpr int kInfoCommand = 40029;

    sim::PtySimulator line;
    linktest::FakePortList ports;
    linktest::FakeClock clock;
    CLinkManager manager{ports, clock, OpenSystemSerialPort};
    std::unique_ptr<CPristroj> entry;

private:
    BYTE m_counter = 0;
};

} // namespace displaytable
