#pragma once

// The 1-minute VK archives the benchmarks open: written by the store as the
// measurement thread writes them (60 records a block, one hour, each block
// opening with the settings), from 1.1.2024.
#include "archive/store/VKArchivData.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace benchsupport {

inline CVKConfig MinuteConfig()
{
    CVKConfig c;
    c.SetVtPrimary(400);
    c.SetVoltageWord(100);
    c.SetCtRatioDword(100);
    c.SetConnection(CVKConfig::Star);
    return c;
}

inline CVKAktData MinuteValues(int i)
{
    CVKAktData v;
    v.SetFrequencyCode(BYTE(128 + i % 3));
    v.SetTemperatureCode(BYTE(100 + i % 4));
    for (int k = 0; k < 3; ++k) {
        const int wobble = (i * 7 + k * 13) % 50;
        v.SetU(k, WORD(2280 + wobble));
        v.SetULine(k, WORD(3960 + wobble));
        v.SetI(k, std::int16_t(3000 + 10 * wobble));
        v.SetPF(k, std::int8_t(90 + wobble % 10));
        v.SetCos(k, std::int8_t(95 - wobble % 7));
        v.SetP(k, (1900 + wobble) * 3200);
        v.SetQ(k, (wobble % 2 ? 500 : -300) * 3200);
        v.SetS(k, 2300 * 3200);
        v.GetVoltageHarmonics().SetThdCode(k, BYTE(4 + wobble % 3));
        v.GetCurrentHarmonics().SetThdCode(k, BYTE(10 + wobble % 5));
    }
    return v;
}

// The folder named by the environment variable `keepIn`, where the archives
// stay, else a temporary one.
inline QString BenchFolder(const char* keepIn)
{
    const QByteArray kept = qgetenv(keepIn);
    if (!kept.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(kept));
        return QString::fromLocal8Bit(kept);
    }
    static QTemporaryDir temporary;
    return temporary.path();
}

// The archive of `days` days in `folder` ("vk-<days>d.vk"); a file already
// there is used as it is. Empty when it could not be written.
inline QString MinuteArchive(const QString& folder, int days)
{
    constexpr int kPerBlock = 60;
    constexpr int kInterval = 60;
    const QString base = QDir(folder).filePath(QStringLiteral("vk-%1d").arg(days));
    const QString path = base + QStringLiteral(".vk");
    if (QFileInfo::exists(path))
        return path;
    auto now = std::make_shared<std::atomic<std::uint32_t>>(platform::CTime(2024, 1, 1, 0, 0, 0).GetTime());
    CVKArchivData writer;
    writer.SetTimeSource([now] { return platform::CTime(now->load()); });
    const int records = days * 1440;
    if (writer.Create(days * 86400, kPerBlock, kInterval, base, QStringLiteral(".vk"), TRUE, TRUE,
                      QStringLiteral("Hala")) != 1)
        return {};
    for (int i = 0; i < records; ++i) {
        if (i % kPerBlock == 0)
            writer.AddConfigRecord(MinuteConfig());
        now->fetch_add(kInterval);
        writer.AddMeasurementRecord(MinuteValues(i));
        if ((i + 1) % kPerBlock == 0 || i + 1 == records) {
            const int mode = writer.EndBlock(FALSE, TRUE, kInterval);
            if (writer.Flush(FALSE, mode, QStringLiteral("Hala")) != 1)
                return {};
        }
    }
    writer.Close();
    return path;
}

} // namespace benchsupport
