/*
 * Polling for the VK and VKR instrument families, plus the clock synchronisation that VK uses. A
 * poll reads the values, refreshes the settings through RefreshAnalyserSettings, stores the record
 * and calls FinishPoll. VK then queues the archive's fault state and tries to set the instrument
 * clock through CClockSync, which spaces its tries and reports changes of outcome. CVKMereni's
 * OnIdle also asks for the quarter-hour record once each quarter is over, with m_tQuarter marking
 * the quarter still owed. VKR queues state and overload texts before storing and keeps the values
 * out when the state forbids it.
 */
#include "link/MereniVK.h"

#include "archive/store/ArchivRecord.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKRArchivData.h"
#include "link/Pristroj.h"
#include "platform/StringIds.h"

using platform::CTime;

namespace {

// Below version 115 CheckFamily refuses the instrument; from version 122 the clock can be set, and
// older versions count as unsupported.
constexpr WORD kFirstMeasurableFirmware = 115;
constexpr WORD kFirstSyncFirmware = 122;
// Seconds in a quarter; a quarter's record may be requested from mark+900 until mark+958.
constexpr int kQuarter = 900;
// A quarter-hour record later than this after its mark is given up.
constexpr int kQuarterLimit = 959;

// Retried 63 s later.
constexpr int kRetryBack = CClockSync::kPeriod - 63;
constexpr int kRestartBack = 72000;

CTime Back(CTime t, int seconds)
{
    return CTime(t.GetTime() - CTime::time_type(seconds));
}

// Texts of the VK values' fault state, the VKR state and overloads.
constexpr char kVKFault[] = "Signalizace poruchového stavu přístroje (%1).";
constexpr char kOldFirmware[] =
    "Aktuální data z přístroje nelze přijímat, protože přístroj obsahuje starou verzi firmware, která umožňuje "
    "pouze nastavení přístroje. Další informace získáte u technické podpory výrobce.";

// store says whether values showing this bit may still be archived; type is the record type of its
// text.
struct VKRStateText {
    BYTE bit;
    const char* text;
    int type;
    bool store;
};

// Only the first set bit in this order counts, so with bits 0x01 and 0x04 both set only the
// configuration error is queued and nothing is stored.
constexpr VKRStateText kVKRStates[] = {
    {0x01, "Chyba konfigurace přístroje.", kRecordError, false},
    {0x02, "Chyba kontrolního součtu EEPROM.", kRecordError, false},
    {0x04, "EEPROM byla obnovena ze záložní kopie.", kRecordCondition, true},
    {0x08, "Chyba při měření frekvence. ", kRecordCondition, true},
    {0x80, "Není detekována frekvence, použita výchozí hodnota.", kRecordCondition, true},
};

// "L1,L3" for the phases whose value is negative (the overload marker).
QString OverloadedPhases(const std::function<float(int)>& value)
{
    QString list;
    for (int k = 0; k < 3; ++k) {
        // A value below -1e-9 counts as negative, so zero never marks a phase; values 5, -2 and
        // -0.1 give "L2,L3".
        if (value(k) < -1e-9F)
            list += (list.isEmpty() ? QStringLiteral("L%1") : QStringLiteral(",L%1")).arg(k + 1);
    }
    return list;
}

CTime QuarterStart(CTime now)
{
    // The minute is rounded down to a multiple of 15 and the seconds are dropped: 10:37:42 gives
    // 10:30:00.
    return CTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute() / 15 * 15, 0);
}

} // namespace

// ---- clock synchronisation

CClockSync::CClockSync(CTime now, int tries) : m_tLastSync(Back(now, kRestartBack)), m_nSyncTries(tries) {}

void CClockSync::Restart(CTime now, int tries)
{
    m_nSyncTries = tries;
    m_tLastSync = Back(now, kRestartBack);
}

void CClockSync::Apply(int r, CTime now, CArchivData& archiv)
{
    auto queue = [&](int id, int value) { archiv.QueueMessage(id, value); };
    auto queueIfNew = [&](int id, int value) { archiv.QueueMessageIfNew(id, value); };
    auto report = [&](int result) {
        if (result == kNoSupport)
            queueIfNew(platform::IDS_SYNC_NOT_SUPPORTED, -1);
        else
            queueIfNew(platform::IDS_SYNC_ERROR, result);
    };
    // A failure retries while the tries are at most 15, so from 0 the 17th straight failure is
    // reported; resetting to 12 then reports every fifth failure.
    if (r > 0) {
        if (m_nSyncTries <= 15) {
            ++m_nSyncTries;
            m_tLastSync = Back(now, kRetryBack);
            return;
        }
        m_nSyncTries = 12;
        m_tLastSync = now;
        // The previous outcome is queued first when it was never reported and differs from this
        // error.
        if (!m_bSyncReported && m_nLastSyncResult != r)
            report(m_nLastSyncResult);
        queue(platform::IDS_SYNC_ERROR, r);
        m_bSyncReported = 0;
        m_nLastSyncResult = r;
    } else if (r == 0) {
        m_nSyncTries = 0;
        m_tLastSync = now;
        if (!m_bSyncReported) {
            report(m_nLastSyncResult);
            m_bSyncReported = 1;
        }
    } else if (r == kNoSupport) {
        m_nSyncTries = 0;
        m_tLastSync = now;
        if (m_bSyncReported) {
            queue(platform::IDS_SYNC_NOT_SUPPORTED, -1);
        } else if (m_nLastSyncResult != kNoSupport) {
            report(m_nLastSyncResult);
            queue(platform::IDS_SYNC_NOT_SUPPORTED, -1);
        }
        m_bSyncReported = 0;
        m_nLastSyncResult = kNoSupport;
    }
}

// ---- VK

CVKMereni::CVKMereni(std::shared_ptr<CLinkEnvironment> env)
    : CMereni(0.5F, std::move(env)), m_sync(Host().Now(), 0), m_tQuarter(QuarterStart(Host().Now()))
{
}

CVKArchivData* CVKMereni::Store() const
{
    return dynamic_cast<CVKArchivData*>(Archiv());
}

QString CVKMereni::Extension() const
{
    return QStringLiteral(".vk");
}

void CVKMereni::SetGraceForLine()
{
    // A modem line gets 0.95 instead of the 0.5 passed by the constructor.
    SetGrace(Entry()->HasModem() ? 0.95F : 0.5F);
}

QString CVKMereni::RefusalText() const
{
    return QString::fromUtf8(kOldFirmware);
}

BOOL CVKMereni::ReadFamilyRecords(const int* settingsAdds, const int* secondAdds)
{
    const BOOL read = ReadPair(&CPristroj::ReadVKConfig, m_config, settingsAdds, &CPristroj::ReadIdentification,
                               m_iden, secondAdds);
    // The firmware is taken only when both reads succeed.
    if (read)
        m_wFirmware = m_iden.version;
    return read;
}

int CVKMereni::CheckFamily()
{
    // Below 115 the link is closed, m_merit is cleared and 2 is returned; RefusalText gives the
    // message.
    if (m_iden.version >= kFirstMeasurableFirmware)
        return 0;
    Entry()->CloseLink();
    Entry()->m_merit = 0;
    return 2;
}

int CVKMereni::OnTimeHook()
{
    // A time hook resets the sync tries to 0 and backdates the last sync.
    m_sync.Restart(Now(), 0);
    return 0;
}

int CVKMereni::Poll(BOOL late)
{
    CPristroj* e = Entry();
    CVKArchivData* a = Store();
    if (!e || !a)
        return 0;
    if (late) {
        SetDeviceState(0);
    } else {
        if (!e->ReadVKValues(m_values))
            return 0;
        if (IsOwnerGone())
            return 0;
        FollowClockBeforeStoring();
        const int settings = RefreshAnalyserSettings(*e, *a, &CPristroj::ReadVKConfig, m_config, m_iden,
                                                     m_values.GetChangeCounter(), m_bySettingsStamp);
        // 0 ends the poll; on 2 the firmware is taken again from m_iden.
        if (settings == 0)
            return 0;
        if (settings == 2)
            m_wFirmware = m_iden.version;
        // In connection mode 2 the values are converted by ApplyAronConnection before they are
        // stored.
        if (a->IsConnectionMode2())
            m_values.ApplyAronConnection();
        a->AddMeasurementRecord(m_values);
        if (TakeFullRecord())
            a->AddWordRecord(DWORD(e->m_intervalMereni));
    }
    FinishPoll();
    // The fault state is read from the archive's newest record, only on polls that read values,
    // and printed as a decimal number.
    if (!late) {
        if (const int state = a->GetLatestStateByte(); state != 0)
            QueueRecord(QString::fromUtf8(kVKFault).arg(state), kRecordCondition);
    }
    // The clock sync is tried on late polls too.
    SyncClock();
    return 1;
}

void CVKMereni::SyncClock()
{
    CPristroj* e = Entry();
    const CTime now = Now();
    if (!e->m_synchronizovat || !m_sync.IsDue(now))
        return;
    // An unknown firmware is read from the identification first; if it stays 0 the sync state is
    // left untouched until the next poll.
    if (m_wFirmware == 0) {
        CIden iden;
        if (e->ReadIdentification(iden))
            m_wFirmware = iden.version;
        if (m_wFirmware == 0)
            return;
    }
    // Firmware below 122 is passed to Apply as kNoSupport, just like an instrument that refuses.
    const int r = m_wFirmware >= kFirstSyncFirmware ? e->SyncVKClock() : CClockSync::kNoSupport;
    m_sync.Apply(r, now, *Archiv());
}

bool CVKMereni::OnIdle(long count)
{
    const bool again = CMereni::OnIdle(count);
    CPristroj* e = Entry();
    CVKArchivData* a = Store();
    // A waiting message goes before another request to the instrument.
    if (!again || !e || !a || !e->m_merit || !e->m_zaznamenavat || !a->HasVariantBit2() || WaitForMessage(0))
        return again;
    const CTime::time_type now = Now().GetTime();
    // The window [mark, mark+1859) covers the owed quarter and the next. Outside it the mark is
    // recomputed from now minus 59 s, so at 10:15:30 it becomes 10:00:00 and at 10:16:00 it
    // becomes 10:15:00.
    if (now < m_tQuarter.GetTime() || now >= m_tQuarter.GetTime() + kQuarter + kQuarterLimit) {
        // The clock was set back behind the quarter, or forward past the
        // next: the quarters are those of the clock as it reads now. The
        // old one would not come round for as long as the step back, and
        // forward every quarter in between would be passed over first. A
        // quarter whose minute still runs is read yet.
        m_tQuarter = QuarterStart(CTime(now - (kQuarterLimit - kQuarter)));
    }
    // With mark 10:00:00 the request waits until 10:15:00; at 10:15:59 the quarter is given up and
    // the mark moves to 10:15:00.
    const CTime::time_type mark = m_tQuarter.GetTime();
    if (now < mark + kQuarter)
        return true;
    // Above 30 fail points only even seconds try, halving the attempts.
    if (GetFailScore() > 30 && now % 2 != 0)
        return true;
    // Every attempt costs 1 and a request sent costs 5 more; the score is never lowered here.
    AddFailScore(1);
    if (now >= mark + kQuarterLimit) {
        m_tQuarter = CTime(mark + kQuarter);
        return true;
    }
    AddFailScore(5);
    // The mark moves only when the record was sent, so a failure retries on a later idle within
    // the window.
    if (SendQuarterHour(0, CTime(mark + kQuarter)))
        m_tQuarter = CTime(mark + kQuarter);
    return true;
}

// ---- VKR

CVKRArchivData* CVKRMereni::Store() const
{
    return dynamic_cast<CVKRArchivData*>(Archiv());
}

QString CVKRMereni::Extension() const
{
    return QStringLiteral(".vkr");
}

BOOL CVKRMereni::ReadFamilyRecords(const int* settingsAdds, const int* secondAdds)
{
    return ReadPair(&CPristroj::ReadVKRConfig, m_config, settingsAdds, &CPristroj::ReadIdentification, m_iden,
                    secondAdds);
}

bool CVKRMereni::QueueStateTexts(const CVKRAktData& values)
{
    const BYTE status = values.GetStatus();
    bool store = true;
    for (const VKRStateText& s : kVKRStates) {
        if (status & s.bit) {
            QueueRecord(QString::fromUtf8(s.text), s.type);
            store = s.store;
            break;
        }
    }
    // A state that forbids storing also skips the overload texts; Poll then sets device state 0.
    if (!store)
        return false;
    // Voltages and currents are listed separately, each overload as its own record.
    const QString voltages = OverloadedPhases([&](int k) { return values.GetUPhase(k); });
    if (!voltages.isEmpty())
        QueueRecord(QStringLiteral("Překročeno maximální napěti (%1)").arg(voltages), kRecordCondition);
    const QString currents = OverloadedPhases([&](int k) { return values.GetI(k); });
    if (!currents.isEmpty())
        QueueRecord(QStringLiteral("Překročen maximální proud (%1)").arg(currents), kRecordCondition);
    return true;
}

int CVKRMereni::Poll(BOOL late)
{
    CPristroj* e = Entry();
    CVKRArchivData* a = Store();
    if (!e || !a)
        return 0;
    if (late) {
        SetDeviceState(0);
    } else {
        if (!e->ReadVKRValues(m_values))
            return 0;
        if (IsOwnerGone())
            return 0;
        FollowClockBeforeStoring();
        if (!RefreshAnalyserSettings(*e, *a, &CPristroj::ReadVKRConfig, m_config, m_iden, m_values.GetChangeCounter(),
                                     m_bySettingsStamp))
            return 0;
        if (QueueStateTexts(m_values)) {
            a->AddMeasurementRecord(m_values);
            if (TakeFullRecord())
                a->AddWordRecord(DWORD(e->m_intervalMereni));
        } else {
            SetDeviceState(0);
        }
    }
    // A VKR poll neither synchronises the clock nor queues a fault state after FinishPoll.
    FinishPoll();
    return 1;
}
