/*
 * Decodes an instrument's profile state and stores it through Serialize. The state holds day and
 * maximum entries, each with a value, a time and a presence flag, plus flags and dates. FromRawVKT
 * reads a VKT image and FromRawVK reads a VK image. Either decoder clears the time of an absent
 * entry but leaves its value as it was, so read the presence flag before the value.
 */
#include "model/ProfileStatus.h"

#include "model/VKConfig.h"
#include "model/VKTPackedTime.h"

QORIN_IMPLEMENT_SERIAL(CProfileStatus, &CPrevodTyp::classCPrevodTyp, 1)

namespace {

// An occurrence time of 0 (or the invalid time) means the entry is empty.
std::int32_t HasTime(CTime t)
{
    return t.GetTime() != 0 && t.IsValid() ? 1 : 0;
}

} // namespace

void CProfileStatus::Serialize(SerialArchive& ar)
{
    // Mode bit 0 set means loading. The presence flags are not stored but rebuilt from the times,
    // so an entry loaded with a zero time counts as absent.
    if (ar.GetMode() & 1) {
        for (std::size_t k = 0; k < kEntries; ++k) {
            ar >> m_maxValue[k] >> m_maxTime[k] >> m_dayValue[k] >> m_dayTime[k];
            m_maxPresent[k] = HasTime(m_maxTime[k]);
            m_dayPresent[k] = HasTime(m_dayTime[k]);
        }
        ar >> m_timeC >> m_selectedDay >> m_flagD >> m_flagC >> m_currentDate >> m_resetTime;
    } else {
        for (std::size_t k = 0; k < kEntries; ++k)
            ar << m_maxValue[k] << m_maxTime[k] << m_dayValue[k] << m_dayTime[k];
        ar << m_timeC << m_selectedDay << m_flagD << m_flagC << m_currentDate << m_resetTime;
    }
}

void CProfileStatus::FromRawVKT(const BYTE* p, double ratio)
{
    // Each VKT entry is 9 bytes: a 4-byte float at the offset, then the packed time. A first time
    // byte of 0 marks the entry absent. Day entries start at byte 0 and maximum entries at byte
    // 36.
    const auto entry = [p, ratio](int offset, float& value, CTime& time, std::int32_t& present) {
        const BYTE* t = p + offset + 4;
        present = t[0] != 0 ? 1 : 0;
        if (!present) {
            time = CTime();
            return;
        }
        // Example: a stored 2.5 with a ratio of 40 gives 100.
        value = float(GetFloat(p + offset) * ratio);
        time = UnpackRecordTime(t);
    };
    for (std::size_t k = 0; k < kEntries; ++k) {
        entry(int(9 * k), m_dayValue[k], m_dayTime[k], m_dayPresent[k]);
        entry(int(36 + 9 * k), m_maxValue[k], m_maxTime[k], m_maxPresent[k]);
    }
    m_flagD = p[80];
    // Flag C needs byte 81 set and byte 83 equal to 1 or 2. Time C and the selected day are read
    // only when byte 81 is set; otherwise they keep their previous values.
    m_flagC = p[81] != 0 && (p[83] == 1 || p[83] == 2) ? 1 : 0;
    if (p[81] != 0) {
        // The byte where time C's seconds would be is flag D.
        m_timeC = UnpackRecordTimeNoSec(p + 76);
        m_selectedDay = UnpackRecordTimeNoSec(p + 72);
    }
    // The current date comes from the same bytes as the selected day, but it is read in every
    // case.
    m_currentDate = UnpackRecordTimeNoSec(p + 72);
    m_resetTime = UnpackRecordTimeNoSec(p + 84);
}

void CProfileStatus::FromRawVK(const BYTE* p)
{
    // Currents are in 0.0003125 A at ratio 1.
    const double scale = 0.0003125 * CVKConfig::GetCtRatio(GetDword(p + 76));

    // An instrument without profiles answers zeros: a month of 0 is no
    // time, so the entry is as absent as one marked 0xFF.
    const auto entry = [p, scale](int timeOffset, int valueOffset, bool sum, float& value, CTime& time,
                                  std::int32_t& present) {
        // Phase values are signed words, with 0x7FFF meaning no value. The sum entry is an
        // unsigned word, with 0xFFFF meaning no value. Example: a word of 3200 at CT ratio 1 gives
        // 3200 * 0.0003125 = 1.0 A.
        const WORD word = GetWord(p + valueOffset);
        const CTime at = BcdToTime(p + timeOffset);
        present = p[timeOffset + 1] != 0xFF && word != (sum ? 0xFFFF : 0x7FFF) ? HasTime(at) : 0;
        if (!present) {
            time = CTime();
            return;
        }
        value = float((sum ? double(word) : double(std::int16_t(word))) * scale);
        time = at;
    };
    // Times lie 6 bytes apart and values 2 apart. Day phases have times at 6, 12 and 18 and values
    // at 30, 32 and 34. Maxima have times at 38, 44 and 50 and values at 62, 64 and 66.
    for (std::size_t k = 0; k < 3; ++k) {
        entry(int(6 + 6 * k), int(30 + 2 * k), false, m_dayValue[k], m_dayTime[k], m_dayPresent[k]);
        entry(int(38 + 6 * k), int(62 + 2 * k), false, m_maxValue[k], m_maxTime[k], m_maxPresent[k]);
    }
    entry(24, 36, true, m_dayValue[3], m_dayTime[3], m_dayPresent[3]);
    entry(56, 68, true, m_maxValue[3], m_maxTime[3], m_maxPresent[3]);

    const CTime currentDate = BcdToTime(p);
    // Without a valid current date, the current time plus one day is used.
    m_currentDate = p[1] == 0xFF || !HasTime(currentDate) ? CTime::GetCurrentTime() + CTimeSpan(1, 0, 0, 0)
                                                          : currentDate;
    // The reset time is taken with no presence check.
    m_resetTime = BcdToTime(p + 70);
    // A profile exists only on a day that is a date.
    const CTime selectedDay = BcdToTime(p + 97);
    m_flagD = p[98] != 0xFF && HasTime(selectedDay) ? 1 : 0;
    // When the selected day or time C is not a date, its flag is cleared and the previous time is
    // kept.
    if (m_flagD)
        m_selectedDay = selectedDay;
    const CTime timeC = BcdToTime(p + 103);
    m_flagC = p[104] != 0xFF && HasTime(timeC) ? 1 : 0;
    if (m_flagC)
        m_timeC = timeC;
}
