/*
 * Helpers behind the archive views' template. They remember and restore the frame placement, read
 * and write the view's record as settings section 1, refill the alarm list for the loaded window,
 * and build the window status texts. They also move the statistics' nominal values into and out of
 * the record, and tell the main window the current mode.
 */
#include "analysers_vk/VKArchivViewBase.h"

#include "analysers_vk/VKValuesBase.h"
#include "archive_docs/ArchivNavigator.h"
#include "archive/store/ArchivData.h"
#include "archive/store/ArchivWindowEvents.h"
#include "archive/store/VKFamilyArchivData.h"
#include "charts/PanelEventList.h"
#include "link/Pristroj.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/WindowPlacement.h"

#include <QFileInfo>

namespace analysers_vk::archivview {

void CFramePlacement::Remember(const ui::CChildFrame* frame)
{
    if (!frame)
        return;
    // Maximized is checked before minimized; anything else is stored as normal.
    show = frame->isMaximized() ? kShowMaximized : frame->isMinimized() ? kShowMinimized : kShowNormal;
    normal = frame->NormalGeometry();
}

void CFramePlacement::Apply(ui::CChildFrame* frame, const QRect& normal, int show)
{
    if (!frame || normal.width() <= 0 || normal.height() <= 0)
        return;
    // The normal geometry is set first; a normal show command leaves the frame at that geometry.
    ui::SetRestoredGeometry(frame, normal);
    if (show == kShowMaximized)
        frame->showMaximized();
    else if (show == kShowMinimized)
        frame->showMinimized();
}

bool ReadRecord(CArchivData& data, int size, QByteArray& block)
{
    QString instrument;
    DWORD length = 0;
    std::unique_ptr<CArchivStream> stream = data.OpenSettingsStream(1, instrument, length);
    if (!stream || length == 0)
        return false;
    // A length beyond what the stream holds reads only what is there.
    block = QByteArray(qsizetype(std::min<DWORD>(length, DWORD(size))), '\0');
    // A short or failed read truncates the block to what was read. With length 500 and size 300, a
    // 300-byte buffer is allocated; a read of 120 leaves 120 bytes, and a negative result leaves
    // it empty, yet true is still returned.
    const std::int64_t got = stream->Read(block.data(), block.size());
    block.truncate(qsizetype(std::max<std::int64_t>(got, 0)));
    return true;
}

bool WriteRecord(CArchivData& data, const QByteArray& block)
{
    return data.WriteSettingsSection(1, block);
}

void RefillEvents(CArchivData& data, const CArchivWindow& window, CPanelEventList& events)
{
    archive::CollectWindowEvents(data, window, events.Entries());
    events.Rebuild();
}

QString ShowWindowTexts(CVKValuesBase& values, const CVKFamilyArchivData& data, const CArchivNavigator& navigator)
{
    const platform::CTime time = data.GetCurrentRecordTime();
    // A zero record time gives an empty text.
    const QString current = time.GetTime() ? time.Format(QStringLiteral("%d.%m.%Y %H:%M:%S")) : QString();
    // Only the file name of the first window text, without its directory, goes into the status.
    values.SetStatusTexts(navigator.WindowStatus(QFileInfo(data.GetWindowTexts().value(0)).fileName(), current));
    return current;
}

void FillNominals(const CVKFamilyStatSettings& settings, CVKArchivViewNominals& out)
{
    out.voltageLine = settings.nominalVoltageLine;
    out.powerPhase = settings.nominalPowerPhase;
    out.power = settings.nominalPower;
}

void ApplyNominals(const CVKArchivViewNominals& nominals, float voltage, float current,
                   CVKFamilyStatSettings& settings)
{
    settings.nominalVoltage = voltage;
    settings.nominalCurrent = current;
    if (nominals.read) {
        settings.nominalVoltageLine = nominals.voltageLine;
        settings.nominalPowerPhase = nominals.powerPhase;
        settings.nominalPower = nominals.power;
        return;
    }
    // Line voltage is voltage times the square root of 3. For 230 V and 10 A that gives about
    // 398.4 V line, 2300 per phase and 6900 in total.
    settings.nominalVoltageLine = voltage * 1.7320508f;
    settings.nominalPowerPhase = voltage * current;
    settings.nominalPower = settings.nominalPowerPhase * 3.0f;
}

void TellFrame(QWidget* view, int mode, int family)
{
    // The message goes only to a top-level window other than the view, with the mode as first and
    // the family code as second parameter.
    if (QWidget* main = view->window(); main && main != view)
        platform::SendMessageTo(main, platform::WM_UPDATE_FRAME_UI, std::uintptr_t(mode), family);
}

} // namespace analysers_vk::archivview
