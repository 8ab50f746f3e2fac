/*
 * Polling for two controller families, built once for the Qorin archive and once for the Duskar
 * archive. Each Poll reads m_values and stores them through StoreValues, which rejects values
 * whose state has no text. It then queues a settings record when one is needed, runs FinishPoll,
 * and queues the fault and alarm texts of the archive's newest values. kIsDuskar chooses at
 * compile time how a settings read is triggered and which alarm text list is used.
 */
#include "link/MereniController.h"

#include "archive/store/ArchivRecord.h"
#include "model/ControllerAlarms.h"

#include <type_traits>

namespace {

// Handed out by ControlSettingsAdds; CQorinMereni returns the same array for its second read too.
constexpr int kControlSettingsAdds[] = {1, 5, 10};

template <class Archive>
constexpr bool kIsDuskar = std::is_same_v<Archive, CDuskarArchivData>;

} // namespace

template <class Archive>
const int* CControllerMereni<Archive>::ControlSettingsAdds() const
{
    return kControlSettingsAdds;
}

template <class Archive>
void CControllerMereni<Archive>::ReadConfigOnce(Archive& archiv)
{
    // A failed read queues no settings record and adds 1 to the fail score; the poll goes on
    // either way.
    if (ReadConfig(m_config))
        QueueConfig(archiv);
    else
        AddFailScore(1);
}

template <class Archive>
BOOL CControllerMereni<Archive>::StoreValues(Archive& archiv)
{
    // When StateText returns false, the device state keeps the low four bits with 0x10 added (0x23
    // becomes 0x13), and Poll treats the rest as late.
    if (!StateText(m_values.state)) {
        SetDeviceState((m_values.state & 0x0F) | 0x10);
        return FALSE;
    }
    // The interval word follows only a measurement record that the archive accepted.
    if (archiv.AddMeasurementRecord(m_values))
        archiv.AddWordRecord(DWORD(Entry()->m_intervalMereni));
    return TRUE;
}

template <class Archive>
BOOL CControllerMereni<Archive>::CheckAlarms(Archive& archiv)
{
    // The alarms are judged on the archive's newest values, not on m_values.
    Values newest;
    int state = 0;
    archiv.GetLatestValues(newest, state);
    if (newest.flags & 0x80)
        QueueRecord(QString::fromUtf8(mereni_texts::kFault), kRecordFault);
    // Without flag bit 0x20 the statistics summary is not read at all.
    if (!(newest.flags & 0x20))
        return TRUE;
    CControllerAlarms alarms;
    if (!Entry()->ReadStatisticsSummary(alarms))
        return FALSE;
    for (const QString& text : kIsDuskar<Archive> ? alarms.GetDuskarAlarmTexts() : alarms.GetQorinAlarmTexts())
        QueueRecord(text, kRecordCondition);
    return TRUE;
}

template <class Archive>
int CControllerMereni<Archive>::Poll(BOOL late)
{
    Archive* a = Store();
    if (!Entry() || !a)
        return 0;
    // A late poll starts quiet, so it never checks alarms.
    bool quiet = late != 0;
    if (late) {
        SetDeviceState(0);
    } else {
        if (!ReadValues(m_values))
            return 0;
        if (IsOwnerGone())
            return 0;
        FollowClockBeforeStoring();
        // Duskar: a settings change seen in the new values triggers a settings read before the
        // values are stored.
        if constexpr (kIsDuskar<Archive>) {
            if (a->IsConfigChanged(m_values))
                ReadConfigOnce(*a);
        }
        quiet = !StoreValues(*a);
    }
    // A new file of a Qorin wants the settings even when the poll was missed.
    if constexpr (!kIsDuskar<Archive>) {
        if (a->NeedsConfigRecord())
            ReadConfigOnce(*a);
    }
    FinishPoll();
    // Alarms run after FinishPoll and only for stored values; a failed summary read makes the poll
    // return 0 even though the values are already queued.
    if (!quiet && !CheckAlarms(*a))
        return 0;
    return 1;
}

// The members are defined only in this file, so each archive type must be instantiated here.
template class CControllerMereni<CQorinArchivData>;
template class CControllerMereni<CDuskarArchivData>;

BOOL CQorinMereni::ReadFamilyRecords(const int* settingsAdds, const int* secondAdds)
{
    // Qorin reads settings and values; Duskar reads settings and identification, which its
    // QueueConfig adds to the settings record.
    return ReadPair(&CPristroj::ReadQorinConfig, m_config, settingsAdds, &CPristroj::ReadQorinValues, m_values,
                    secondAdds);
}

BOOL CDuskarMereni::ReadFamilyRecords(const int* settingsAdds, const int* secondAdds)
{
    return ReadPair(&CPristroj::ReadDuskarConfig, m_config, settingsAdds, &CPristroj::ReadIdentification, m_iden,
                    secondAdds);
}
