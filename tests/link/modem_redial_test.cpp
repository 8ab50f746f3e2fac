// Instruments measured behind a modem whose call is lost under them. With
// the line's connect flag set the program dials again, on growing pauses
// while the dials fail, and the recording goes on by itself; with the flag
// clear the user is told once how to dial again. A USB modem missing when
// the measuring starts is looked for on the same pauses. The modem is the
// independent one of tools/hayes_modem, not the instrument simulator's.
#include "HayesLineSupport.h"
#include "MereniTestSupport.h"

#include "archive/store/ArchivRecord.h"
#include "model/Iden.h"

using namespace mereni_test;
using hayestest::HayesLine;
using hayestest::kLine;
using hayestest::kNumber;

namespace {

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

QString LossText()
{
    return Text(modem_texts::kCallLost).arg(Text(modem_texts::kLossCarrier));
}

QString AttemptText(int attempt, const QString& result)
{
    return Text(modem_texts::kAttempt).arg(attempt).arg(result);
}

// A Qorin controller at 1 and a VK analyser at 2.
std::vector<sim::Instrument> ControllerAndAnalyser()
{
    sim::Instrument controller(sim::Family::Qorin, 1);
    controller.blocks[0x30][32] = 6; // regulating: the values are stored
    sim::Instrument analyser(sim::Family::VK, 2);
    analyser.SetVersion(130);
    return {controller, analyser};
}

// Records of `type` that follow the `nth` (from 1) event record `text` in
// the archive's lists; -1 while there is no such event.
int CountAfter(CArchivData& archiv, const QString& text, int nth, bool (*kind)(const CArchivRecord&))
{
    int seen = 0;
    int after = -1;
    for (const CArchivRecord& r : ListsAccess::All(archiv)) {
        if (after >= 0 && kind(r))
            ++after;
        if (after < 0 && r.type == kRecordState && RecordText(r) == text && ++seen == nth)
            after = 0;
    }
    return after;
}

bool IsData(const CArchivRecord& r)
{
    return r.IsData();
}

// Whether a dial after the `nth` loss connected, at whichever attempt: on a
// loaded machine the first dial may time out and a later one connect.
bool ConnectedAfterLoss(CArchivData& archiv, int nth)
{
    int seen = 0;
    for (const CArchivRecord& r : ListsAccess::All(archiv)) {
        if (r.type != kRecordState)
            continue;
        const QString text = RecordText(r);
        if (seen < nth) {
            seen += text == LossText() ? 1 : 0;
            continue;
        }
        for (int attempt = 1; attempt <= 10; ++attempt)
            if (text == AttemptText(attempt, Text(modem_texts::kAttemptConnected)))
                return true;
    }
    return false;
}

// The state records of an archive, to tell what happened when a wait failed.
std::string StateRecords(CArchivData& archiv)
{
    std::string out;
    for (const CArchivRecord& r : ListsAccess::All(archiv))
        if (r.type == kRecordState)
            out += "\n  " + RecordText(r).toStdString();
    return out;
}

bool IsOutage(const CArchivRecord& r)
{
    return r.type == kRecordError;
}

// Both instruments measured over the modem line, recording into archives
// that hold every record of the test in one block.
class ModemRedialTest : public MereniTest {
protected:
    ~ModemRedialTest() override
    {
        for (auto& entry : entries)
            entry.reset();
        env->SetLinkManager(nullptr);
        env->SetArchivHost(nullptr);
        rig.reset();
    }

    void Start(int connectFlag)
    {
        ModemLineSettings settings;
        settings.connectFlag = connectFlag;
        rig = std::make_unique<HayesLine>(ControllerAndAnalyser(), settings);
        ASSERT_TRUE(rig->started);
        env->SetLinkManager(&rig->manager);
        env->SetArchivHost(&notices);
        CMereni::RegisterFactories(*env);
        mhost.autoAdvance = true;
        const int types[2] = {CPristroj::kQorin, CPristroj::kVK};
        for (int i = 0; i < 2; ++i) {
            entries[i] = MakeEntry(types[i], kLine);
            entries[i]->m_adresa = short(i + 1);
            entries[i]->m_telCislo = kNumber;
            entries[i]->m_intervalZapisovani = 1000;
            ASSERT_TRUE(entries[i]->StartThread(platform::WM_DEVICE_ACTIVATE_RECORD));
            ASSERT_EQ(entries[i]->m_merit, 1) << entries[i]->GetErrorText().toStdString();
        }
        ASSERT_TRUE(WaitFor([&] { return Both([](CArchivData& a) { return a.GetNewestDataTime().GetTime() > 0; }); }));
    }

    bool Both(const std::function<bool(CArchivData&)>& holds)
    {
        return std::all_of(std::begin(entries), std::end(entries),
                           [&](const auto& e) { return holds(*e->GetArchivData()); });
    }

    std::unique_ptr<HayesLine> rig;
    pristrojtest::NoticeHost notices;
    std::unique_ptr<CPristroj> entries[2];
};

TEST_F(ModemRedialTest, WithTheFlagSetRecordingResumesAfterEachLostCall)
{
    Start(1);
    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop);
        rig->modem->DropCarrier();
        // Each archive tells the loss and the dial after it, then measures
        // again with nobody starting anything.
        ASSERT_TRUE(WaitFor(
            [&] {
                return Both([&](CArchivData& a) {
                    return ConnectedAfterLoss(a, drop) && CountAfter(a, LossText(), drop, IsData) >= 2;
                });
            },
            120000))
            << entries[0]->GetErrorText().toStdString() << " / " << entries[1]->GetErrorText().toStdString()
            << StateRecords(*entries[0]->GetArchivData()) << StateRecords(*entries[1]->GetArchivData());
        EXPECT_EQ(rig->modem->GetCounts().connects, 1 + drop);
        EXPECT_EQ(rig->modem->GetCounts().drops, drop);
    }
    EXPECT_EQ(rig->State().lineState, IModemPort::kConnected);
    EXPECT_TRUE(notices.Notices().empty());
    for (const auto& entry : entries)
        EXPECT_EQ(entry->m_merit, 1);
}

TEST_F(ModemRedialTest, WithTheFlagClearTheLossIsToldOnceAndTheFlagDialsAgain)
{
    Start(0);
    rig->modem->DropCarrier();
    // Outages only, for a few polls: nothing dials.
    ASSERT_TRUE(WaitFor([&] { return Both([](CArchivData& a) { return CountAfter(a, LossText(), 1, IsOutage) >= 3; }); },
                        60000));
    EXPECT_EQ(rig->modem->GetCounts().dials, 1);
    EXPECT_EQ(rig->State().lineState, IModemPort::kFailed);
    // One notice for the line, whichever of its instruments came first.
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_EQ(notices.Notices()[0], Text(modem_texts::kLostNotice).arg(kLine, kNumber, Text(modem_texts::kLossCarrier))
                                        + Text(modem_texts::kLostNoticeFlag));

    // The flag ticked as the notice says: the line is dialled and both
    // instruments record again.
    rig->manager.ApplyModemSettings(kLine, 0, 1);
    ASSERT_TRUE(WaitFor([&] { return Both([](CArchivData& a) { return CountAfter(a, LossText(), 1, IsData) >= 2; }); },
                        120000));
    EXPECT_EQ(rig->modem->GetCounts().connects, 2);
    EXPECT_EQ(notices.Notices().size(), 1u);
}

// How the modem tells a lost carrier: at once, or after the program's next
// request has crossed its NO CARRIER on the line and reached the modem on
// hook, where the modem takes it for the start of a command line.
struct CarrierDrop {
    const char* name;
    void (hayes::PtyHayesModem::*drop)();
};
const CarrierDrop kCarrierDrops[] = {
    {"told at once", &hayes::PtyHayesModem::DropCarrier},
    {"told after the request", &hayes::PtyHayesModem::DropCarrierCrossingData},
};

// A line that redials lost calls, in a call to the VK analyser at 1 whose
// identification the link `id` has read through it.
struct RedialLine {
    RedialLine()
    {
        EXPECT_TRUE(rig.started);
        id = rig.manager.Register(kLine, 1);
        const bool open = rig.started && rig.manager.Open(id, kLine, 1, kNumber);
        EXPECT_TRUE(open) << rig.manager.GetErrorText(id).toStdString();
        ready = open && rig.manager.Request(id, &CLink::ReadIdentification, iden);
        EXPECT_TRUE(ready);
        EXPECT_TRUE(rig.manager.TakeLineNews(id).events.empty());
    }

    // The call lost as `how` tells it; the next request finds it gone.
    void Lose(const CarrierDrop& how)
    {
        ((*rig.modem).*how.drop)();
        EXPECT_TRUE(WaitFor([&] { return !rig.modem->InCall(); }));
        EXPECT_FALSE(rig.manager.Request(id, &CLink::ReadIdentification, iden));
        EXPECT_EQ(rig.State().lineState, IModemPort::kFailed);
    }

    static ModemLineSettings Redialling()
    {
        ModemLineSettings settings;
        settings.connectFlag = 1;
        return settings;
    }

    HayesLine rig{{sim::Instrument(sim::Family::VK, 1)}, Redialling()};
    DWORD id = 0;
    CIden iden;
    bool ready = false;
};

// A dial after a lost call that fails (the far end busy) is tried again
// after 1, 2, 4, 8, 16 and then 30 seconds, counted from the end of the
// failed dial, each attempt and its result told to the instruments; once
// the far end answers, the call serves again.
TEST(ModemRedial, AFailedRedialIsTriedAgainOnGrowingPauses)
{
    for (const CarrierDrop& how : kCarrierDrops) {
        SCOPED_TRACE(how.name);
        RedialLine line;
        ASSERT_TRUE(line.ready);
        HayesLine& rig = line.rig;
        const DWORD id = line.id;
        CIden& iden = line.iden;
        rig.modem->SetAnswer(hayes::Answer::Busy);
        line.Lose(how);

        std::vector<std::int64_t> pauses;
        const std::int64_t lost = rig.clock.now;
        std::int64_t failedAt = lost;
        int dials = rig.modem->GetCounts().dials;
        while (pauses.size() < 7) {
            rig.clock.now += 1;
            const std::int64_t before = rig.clock.now;
            EXPECT_FALSE(rig.manager.Request(id, &CLink::ReadIdentification, iden));
            if (rig.modem->GetCounts().dials != dials) {
                dials = rig.modem->GetCounts().dials;
                pauses.push_back(before - failedAt);
                failedAt = rig.clock.now;
            }
            ASSERT_LT(rig.clock.now, lost + 1000) << "no dial";
        }
        // The request after a dial may have waited a little more.
        const std::int64_t expected[] = {1, 2, 4, 8, 16, 30, 30};
        for (std::size_t i = 0; i < pauses.size(); ++i) {
            EXPECT_GE(pauses[i], expected[i] - 1) << i;
            EXPECT_LE(pauses[i], expected[i]) << i;
        }

        rig.modem->SetAnswer(hayes::Answer::Connect);
        rig.clock.now += CReopenBackOff::kMaxSeconds;
        EXPECT_TRUE(rig.manager.Request(id, &CLink::ReadIdentification, iden))
            << rig.manager.GetErrorText(id).toStdString();
        EXPECT_EQ(rig.State().lineState, IModemPort::kConnected);

        std::vector<QString> told{LossText()};
        for (int attempt = 1; attempt <= 7; ++attempt)
            told.push_back(AttemptText(attempt, QStringLiteral("Obsazeno.")));
        told.push_back(AttemptText(8, Text(modem_texts::kAttemptConnected)));
        const CLinkManager::LineNews news = rig.manager.TakeLineNews(id);
        EXPECT_EQ(news.events, told);
        EXPECT_TRUE(news.notice.isEmpty());
        EXPECT_TRUE(rig.manager.TakeLineNews(id).events.empty()) << "each told once";
    }
}

// A result of the lost call that reaches the program only while the redial
// initialises the modem (after the line was emptied) answers nothing: the
// modem's OK behind it does, and the redial connects at its first attempt.
// The modem's ERROR still fails the dial.
TEST(ModemRedial, ALateCallResultIsNoAnswerToTheInitOfTheRedial)
{
    const struct {
        const char* late;
        bool connects;
    } cases[] = {
        {"NO CARRIER", true},  {"BUSY", true},         {"NO ANSWER", true},
        {"NO DIALTONE", true}, {"CONNECT 9600", true}, {"ERROR", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.late);
        RedialLine line;
        ASSERT_TRUE(line.ready);
        line.Lose(kCarrierDrops[0]);
        line.rig.modem->SetLateResult(c.late);
        line.rig.clock.now += 1;
        EXPECT_EQ(line.rig.manager.Request(line.id, &CLink::ReadIdentification, line.iden) != FALSE, c.connects)
            << line.rig.manager.GetErrorText(line.id).toStdString();
        const QString attempt = c.connects ? Text(modem_texts::kAttemptConnected) : QStringLiteral("Modem nenalezen.");
        EXPECT_EQ(line.rig.manager.TakeLineNews(line.id).events,
                  (std::vector<QString>{LossText(), AttemptText(1, attempt)}));
        EXPECT_EQ(line.rig.modem->GetCounts().dials, c.connects ? 2 : 1);
        EXPECT_EQ(line.rig.State().lineState, c.connects ? IModemPort::kConnected : IModemPort::kFailed);
    }
}

// A USB modem that is not plugged in when an instrument starts: the dial
// says so, and the modem is looked for on the reopen pauses (without the
// connect flag too: the machine's device is missing, not the call) and
// dialled once it is there.
TEST(ModemRedial, AMissingUsbModemIsLookedForAndDialledOnceItIsThere)
{
    HayesLine rig({sim::Instrument(sim::Family::VK, 1)}, ModemLineSettings{}, true);
    ASSERT_TRUE(rig.started);
    const DWORD id = rig.manager.Register(kLine, 1);
    EXPECT_FALSE(rig.manager.Open(id, kLine, 1, kNumber));
    EXPECT_EQ(rig.manager.GetErrorText(id), QStringLiteral("Modem nenalezen."));
    const int tries = rig.deviceTries;

    // Forty seconds of requests: the device is looked for after 1, 3, 7, 15
    // and 31 seconds.
    CIden iden;
    const std::int64_t start = rig.clock.now;
    while (rig.clock.now < start + 40) {
        rig.clock.now += 1;
        EXPECT_FALSE(rig.manager.Request(id, &CLink::ReadIdentification, iden));
        EXPECT_EQ(rig.manager.GetErrorText(id), QStringLiteral("Modem není připojený."));
    }
    EXPECT_EQ(rig.deviceTries - tries, 5);
    EXPECT_EQ(rig.modem->GetCounts().dials, 0);

    rig.PlugIn();
    rig.clock.now += CReopenBackOff::kMaxSeconds;
    EXPECT_TRUE(rig.manager.Request(id, &CLink::ReadIdentification, iden)) << rig.manager.GetErrorText(id).toStdString();
    EXPECT_EQ(iden.number, 1001);
    EXPECT_EQ(rig.modem->GetCounts().connects, 1);
    EXPECT_EQ(rig.modem->LastNumber(), kNumber.toStdString());

    // Stopped by the program, the call is hung up as always.
    rig.manager.Close(id);
    EXPECT_EQ(rig.modem->GetCounts().escapes, 1);
    EXPECT_EQ(rig.modem->GetCounts().hangUps, 1);
    EXPECT_FALSE(rig.modem->InCall());
}

} // namespace
