/*
 * Connects the waveform dialog to a live instrument entry. CPristrojVKTWaveSource reads the
 * entry's live archive data and converts its latest sample waves, scales and RMS values, along
 * with the value texts the live values dialog would show. CVKTWaveRelay turns new-data messages
 * into a callback. OpenVKTVlny wires both together for as long as the modal dialog is open.
 */
#include "analysers_vkt/VKTVlnySource.h"

#include "analysers_vkt/VKTHodnotyDlg.h"
#include "archive/store/VKTArchivData.h"
#include "archive/store/VKTDisplayValues.h"
#include "link/Pristroj.h"
#include "platform/ui/GuardedDialog.h"
#include "shell/MavexApp.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace analysers_vkt {

namespace {

CVKTArchivData* LiveData(CPristroj& entry)
{
    // Null when the entry has no archive data or data of another kind; every caller then does
    // nothing.
    return dynamic_cast<CVKTArchivData*>(entry.GetArchivData());
}

QColor ToQColor(std::uint32_t c)
{
    // The low byte is red, the next green and the next blue; 0x0000FF, for example, gives pure
    // red.
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

constexpr int kAverage = CAktData::Average;
constexpr int kLineToLine = 4;

} // namespace

CPristrojVKTWaveSource::CPristrojVKTWaveSource(CPristroj& entry, const CVKTHodnotyDlg* values)
    : m_entry(entry), m_values(values)
{
}

QString CPristrojVKTWaveSource::Name() const
{
    return m_entry.m_nazev;
}

QString CPristrojVKTWaveSource::Folder() const
{
    return m_entry.m_soubor.isEmpty() ? QString() : QFileInfo(m_entry.m_soubor).absolutePath();
}

void CPristrojVKTWaveSource::SetRequest(std::uint32_t word)
{
    if (CVKTArchivData* data = LiveData(m_entry))
        data->SetWaveRequest(word);
}

bool CPristrojVKTWaveSource::Colours(std::array<QColor, 8>& colours) const
{
    // Without a values dialog, the caller's colours stay unchanged; an entry of 0 also keeps the
    // caller's colour.
    if (!m_values)
        return false;
    for (std::size_t k = 0; k < colours.size(); ++k)
        if (const std::uint32_t colour = m_values->Colours()[k])
            colours[k] = ToQColor(colour);
    return true;
}

bool CPristrojVKTWaveSource::Latest(VKTWaveChannels& channels, VKTWaveValues& shown, int& connection)
{
    CVKTArchivData* data = LiveData(m_entry);
    if (!data)
        return false;
    CAktData values;
    int fresh = 0;
    data->GetLatestData(values, fresh);
    // Stale data, or either of the two lowest fault bits set, gives nothing to show.
    if (!fresh || (values.GetFaultState() & 0x03) != 0)
        return false;
    bool any = false;
    // All eight channels are copied or reset; if none has a wave, the call fails.
    for (int k = 0; k < 8; ++k) {
        const CAktWave* wave = values.GetWave(k);
        if (wave) {
            VKTVlnyFileData::Wave samples{};
            std::copy(wave->samples.begin(), wave->samples.end(), samples.begin());
            channels.waves[std::size_t(k)] = samples;
            any = true;
        } else {
            channels.waves[std::size_t(k)].reset();
        }
    }
    if (!any)
        return false;

    // The fourth input uses its own factors u4 and i4; scale lists voltages 0–3, then currents
    // 4–7.
    float u = 1, u4 = 1, i = 1, i4 = 1;
    data->GetScaleU(u, u4, channels.voltageUnit, shown.voltageMultiplier);
    data->GetScaleI(i, i4, channels.currentUnit, shown.currentMultiplier);
    channels.scale = {u, u, u, u4, i, i, i, i4};
    connection = data->GetConnectionType();
    const BYTE flagged = values.GetStatusB();
    // Phases without data keep the rms values already in `channels`. A set status bit p zeroes
    // voltage p, and bit p + 4 zeroes current p. With a line-to-line connection, the second and
    // fourth voltages are 0 and the others are line voltages.
    for (int p = 0; p < 4; ++p) {
        if (!values.GetPhase(p))
            continue;
        double voltage = 0;
        if (!(flagged >> p & 1)) {
            if (connection == kLineToLine)
                voltage = (p == 1 || p == 3) ? 0.0 : values.GetLineVoltage(p, kAverage) * u;
            else
                voltage = values.GetVoltage(p, kAverage) * (p == 3 ? u4 : u);
        }
        const double current = (flagged >> (p + 4) & 1) ? 0.0 : values.GetCurrent(p, kAverage) * (p == 3 ? i4 : i);
        channels.rms[std::size_t(p)] = float(voltage);
        channels.rms[std::size_t(p + 4)] = float(current);
    }

    const CVKTValueTexts t = archive::vkt::FillValuesDialog(*data, {true, true, true, true}, 0);
    for (std::size_t k = 0; k < 4; ++k) {
        shown.texts[k] = t.u[k];
        shown.texts[k + 4] = t.i[k];
    }
    // With a line-to-line connection, the first and third voltage texts become line voltage texts.
    if (connection == kLineToLine) {
        shown.texts[0] = t.uLine[0];
        shown.texts[2] = t.uLine[2];
    }
    return true;
}

CVKTWaveRelay::CVKTWaveRelay(std::function<void()> onNewData, QObject* parent) : QObject(parent)
{
    SetMessageHandler(platform::WM_NEW_DATA, [onNewData = std::move(onNewData)](std::uintptr_t, std::intptr_t) {
        onNewData();
        return std::intptr_t(0);
    });
}

bool CVKTWaveRelay::event(QEvent* event)
{
    // Message events are dispatched first; anything else goes to QObject.
    return DispatchMessageEvent(event) || QObject::event(event);
}

void OpenVKTVlny(QWidget* parent, CPristroj& entry, const CVKTHodnotyDlg* values)
{
    CPristrojVKTWaveSource source(entry, values);
    // The live window may be closed and freed while this is up (the
    // session's end, its measurement thread's request): the waveform
    // window goes with it, and is fed no more.
    const ui::CGuardedDialog<CVKTVlny> window(new CVKTVlny(source, parent));
    // The relay holds only a QPointer, so messages that arrive after the window is freed are
    // dropped.
    CVKTWaveRelay relay([shown = QPointer<CVKTVlny>(window.get())] {
        if (shown)
            shown->OnNewData();
    });
    // The relay is registered only when the host is the application class, and it is unregistered
    // after exec, before it goes out of scope.
    auto* app = dynamic_cast<CMavexApp*>(&entry.Host());
    if (app)
        app->SetUpdateWindow(&relay);
    window->exec();
    if (app)
        app->SetUpdateWindow(nullptr);
}

} // namespace analysers_vkt
