#pragma once

#include "archive/store/VKArchivData.h"

#include <QByteArray>

// Records of a VK archive the statistics' tests write: settings, balanced
// measurements and a recording status.
namespace statstest::vk {

inline CVKConfig Config(int connection)
{
    CVKConfig c;
    c.SetDirectVoltage(TRUE);
    c.SetVoltageWord(2300);
    c.SetCtRatioDword(1);
    c.SetNominalPower(10); // kW
    c.SetConnection(connection);
    return c;
}

// 230 V, 400 V between lines, 10 A, 2 kW and 0.5 kvar a phase, 2 % THD.
inline CVKAktData Balanced()
{
    CVKAktData v;
    for (int i = 0; i < 3; ++i) {
        v.SetU(i, 2300);
        v.SetULine(i, 4000);
        v.SetI(i, 32000);
        v.SetP(i, 2000 * 320000);
        v.SetQ(i, 500 * 320000);
        v.SetS(i, 2300 * 320000);
        v.SetPF(i, 97);
        v.GetVoltageHarmonics().SetThdCode(i, 4);
        v.GetCurrentHarmonics().SetThdCode(i, 10);
    }
    return v;
}

inline CArchivRecord Settings(platform::CTime t, const CVKConfig& c)
{
    return {t.GetTime(), kRecordSettings, CVKArchivData::ConfigPayload(c)};
}

inline CArchivRecord Full(platform::CTime t, const CVKAktData& v)
{
    return {t.GetTime(), kRecordFull, CVKArchivData::BuildFullRecord(v)};
}

inline CArchivRecord Status(platform::CTime t, int voltages)
{
    CVKStatus s;
    s.SetSamplingMode(0);
    s.SetVoltageRecording(0, voltages, 0);
    s.SetCurrentRecording(0, 3, 0);
    s.SetPowerRecording(3, 0, FALSE);
    QByteArray image(CVKStatus::kImageSize, '\0');
    s.ToRaw(reinterpret_cast<BYTE*>(image.data()));
    return {t.GetTime(), kRecordStatus, image};
}

} // namespace statstest::vk
