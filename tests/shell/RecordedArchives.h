#pragma once

// Archive files of every family as the program records them, written
// through the archive store on a clock the test moves: three blocks of ten
// one-minute measurements of the instrument "Linka".
#include "archive/store/VKArchivTestSupport.h"

#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "archive/store/VKRArchivData.h"
#include "archive/store/VKTArchivData.h"
#include "model/Iden.h"
#include "model/QorinConfig.h"
#include "model/VKTBexor.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shelltest {

// A recording under way, as the program's recording writes its file: the
// store's writer keeps the file, and each block it ends is written into it.
class CRecording {
public:
    virtual ~CRecording() = default;
    // One more block of ten one-minute measurements, ended and written.
    virtual void Block() = 0;
};

// Records into `base` + `extension`: measurement n as `measure` writes it,
// each block after what `head` writes (identification, configuration);
// `tail` writes the last records before the file is closed.
template <class Store>
class TRecording : public CRecording {
public:
    TRecording(testsupport::FakeClock& clock, const QString& base, const QString& extension,
               std::function<void(Store&)> head, std::function<void(Store&, int)> measure,
               std::function<void(Store&)> tail)
        : m_clock(clock), m_head(std::move(head)), m_measure(std::move(measure)), m_tail(std::move(tail))
    {
        m_writer.SetTimeSource(clock.Source());
        m_created = m_writer.Create(20 * 600, 10, 60, base, extension, TRUE, TRUE, QStringLiteral("Linka")) == 1;
        EXPECT_TRUE(m_created) << base.toStdString();
    }
    ~TRecording() override
    {
        if (!m_created)
            return;
        if (m_tail)
            m_tail(m_writer);
        m_writer.Close();
    }
    TRecording(const TRecording&) = delete;
    TRecording& operator=(const TRecording&) = delete;

    void Block() override
    {
        if (!m_created)
            return;
        if (m_head)
            m_head(m_writer);
        for (int i = 0; i < 10; ++i) {
            m_clock.Advance(60);
            m_measure(m_writer, m_measured++);
        }
        m_clock.Advance(1);
        const int mode = m_writer.EndBlock(FALSE, TRUE, 60);
        EXPECT_EQ(m_writer.Flush(FALSE, mode, QStringLiteral("Linka")), 1);
    }

private:
    testsupport::FakeClock& m_clock;
    std::function<void(Store&)> m_head;
    std::function<void(Store&, int)> m_measure;
    std::function<void(Store&)> m_tail;
    Store m_writer;
    bool m_created = false;
    int m_measured = 0;
};

// The recording of `base` + `extension` with its first three blocks written.
template <class Store>
std::unique_ptr<CRecording> StartRecording(testsupport::FakeClock& clock, const QString& base, const QString& extension,
                                           const std::function<void(Store&)>& head,
                                           const std::function<void(Store&, int)>& measure,
                                           const std::function<void(Store&)>& tail = {})
{
    auto recording = std::make_unique<TRecording<Store>>(clock, base, extension, head, measure, tail);
    for (int block = 0; block < 3; ++block)
        recording->Block();
    return recording;
}

// Writes the archive `base` + `extension` as that recording does: three
// blocks, measurements 0..29, then the file is closed.
template <class Store>
void WriteArchive(testsupport::FakeClock& clock, const QString& base, const QString& extension,
                  const std::function<void(Store&)>& head, const std::function<void(Store&, int)>& measure,
                  const std::function<void(Store&)>& tail = {})
{
    StartRecording<Store>(clock, base, extension, head, measure, tail);
}

// A controller's archive: measurement n has the current 1000 + n.
template <class Store, class Values>
std::unique_ptr<CRecording> RecordControllerArchive(testsupport::FakeClock& clock, const QString& base)
{
    return StartRecording<Store>(clock, base, Store::Extension(), nullptr, [](Store& writer, int n) {
        Values values;
        values.current = WORD(1000 + n);
        writer.AddMeasurementRecord(values);
    });
}

template <class Store, class Values>
void WriteControllerArchive(testsupport::FakeClock& clock, const QString& base)
{
    RecordControllerArchive<Store, Values>(clock, base);
}

// A VK analyser that keeps meter data (bit 2 of its model word).
inline std::unique_ptr<CRecording> RecordVKArchive(testsupport::FakeClock& clock, const QString& base)
{
    return StartRecording<CVKArchivData>(
        clock, base, QStringLiteral(".vk"),
        [](CVKArchivData& writer) {
            CIden iden;
            iden.number = 1234;
            iden.model = 0x04;
            writer.AddIdenRecord(iden);
            writer.AddConfigRecord(vktest::VKConfig(400, 100));
        },
        [](CVKArchivData& writer, int n) { writer.AddMeasurementRecord(vktest::VKValues(n)); });
}

inline void WriteVKArchive(testsupport::FakeClock& clock, const QString& base)
{
    RecordVKArchive(clock, base);
}

inline std::unique_ptr<CRecording> RecordVKRArchive(testsupport::FakeClock& clock, const QString& base)
{
    return StartRecording<CVKRArchivData>(
        clock, base, QStringLiteral(".vkr"),
        [](CVKRArchivData& writer) {
            // The settings viewer reads the identification with the configuration.
            CIden iden;
            iden.number = 77;
            iden.model = 0x1000;
            writer.AddIdenRecord(iden);
            writer.AddConfigRecord(vktest::VKRConfig(100, 1, CVKRConfig::Star));
        },
        [](CVKRArchivData& writer, int n) { writer.AddMeasurementRecord(vktest::VKRValues(n % 10)); });
}

inline void WriteVKRArchive(testsupport::FakeClock& clock, const QString& base)
{
    RecordVKRArchive(clock, base);
}

// A VKT analyser's archive, 230 V and 5 A in every phase; with `meters`,
// its meter's history of that many meters (each begun anew), a quarter-hour
// reading each of the minutes recorded, written as the file is closed.
inline std::unique_ptr<CRecording> RecordVKTArchive(testsupport::FakeClock& clock, const QString& base, int meters = 0)
{
    const platform::CTime start = clock.Get();
    return StartRecording<CVKTArchivData>(
        clock, base, CVKTArchivData::Extension(),
        [](CVKTArchivData& writer) {
            CVKTConfig config;
            config.SetConnection(CVKTConfig::Star);
            writer.AddConfigRecord(config);
        },
        [](CVKTArchivData& writer, int n) {
            CAktData values;
            const BYTE reply[2] = {0x00, 0x7F};
            values.CreateParts(reply, 2);
            for (int phase = 0; phase < CAktData::kInputs; ++phase)
                if (CAktPhase* p = values.GetPhase(phase)) {
                    p->voltage = WORD(9200 + 40 * (n % 10));
                    p->current = 25000;
                }
            writer.AddMeasurementRecord(values);
        },
        [meters, start](CVKTArchivData& writer) {
            if (meters == 0)
                return;
            std::unique_ptr<CArchivStream> stream;
            CVKTBexorIndex index;
            ASSERT_EQ(writer.OpenOrCreateBexorStream(stream, index), 1);
            CVKTETarif tariff;
            for (int m = 0; m < meters; ++m) {
                CVKTEData reading;
                for (int q = 0; q < 8; ++q) {
                    for (int k = 0; k < 4; ++k) {
                        reading.SetRegister(0, k, reading.GetRegister(0, k) + 1.5 * (k + 1));
                        reading.SetRegister(3, k, reading.GetRegister(0, k));
                    }
                    const platform::CTime at(start.GetTime() + 900u * unsigned(q + 8 * m));
                    reading.SetTime(at);
                    ASSERT_TRUE(q == 0 ? index.AppendBlock(*stream, tariff, 1.0f, 0, at, &reading)
                                       : index.AppendEntry(*stream, reading));
                }
            }
        });
}

inline void WriteVKTArchive(testsupport::FakeClock& clock, const QString& base, int meters = 0)
{
    RecordVKTArchive(clock, base, meters);
}

// A Qorin controller's archive with a required power factor, so that its
// statistics have a segment.
inline void WriteQorinArchive(testsupport::FakeClock& clock, const QString& base)
{
    WriteArchive<CQorinArchivData>(
        clock, base, CQorinArchivData::Extension(),
        [](CQorinArchivData& writer) {
            CConfig config;
            config.ctRatio = 20;
            config.tarif1.t0 = 95;
            writer.AddConfigRecord(config);
        },
        [](CQorinArchivData& writer, int n) {
            CQorinAktData values;
            values.model = 3;
            values.ctWord = 0x8000 | 20;
            values.current = WORD(4000 + n);
            values.cosPhi = 93;
            values.state = 0x06;
            writer.AddMeasurementRecord(values);
        });
}

} // namespace shelltest
