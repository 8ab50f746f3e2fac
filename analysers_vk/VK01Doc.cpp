/*
 * Document behind a VK instrument entry's window: it keeps the CPristroj pointer given to
 * SetPristroj and turns menu commands into dialogs and archive opens for that entry. Each command
 * checks the entry first. The time and energy-meter commands keep a CPristrojLinkBracket and a
 * CPristrojVKIo on the stack for the dialog's whole modal run, so the io pointer the dialog holds
 * never outlives them. Archive files open through CArchivDocHooks, and only when its
 * openArchiveFile callback is set; receiving data and opening by instrument are handed to the
 * application.
 */
#include "analysers_vk/VK01Doc.h"

#include "analysers_vk/EnergyMeterDlg.h"
#include "analysers_vk/TimeSyncDlg.h"
#include "analysers_vk/VKDetail.h"
#include "analysers_vk/VKEntryIo.h"
#include "archive_docs/ArchivDocHooks.h"
#include "archive/store/ArchivData.h"
#include "archive/store/VKArchivData.h"
#include "archive/store/VKRArchivData.h"
#include "link/Pristroj.h"
#include "link/PristrojLinkBracket.h"
#include "link/PristrojLive.h"
#include "platform/ui/GuardedDialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MavexApp.h"
#include "shell/PristrojInfoDlg.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace analysers_vk {

namespace {

// An entry counts as measured when its m_merit value, read atomically, is non-zero.
bool IsMeasured(const CPristroj& entry)
{
    return entry.m_merit.load() != 0;
}

} // namespace

QString CVK01Doc::DocString()
{
    return QStringLiteral("\nVK\nVK\n\n\nVK01.Document\nVK Document");
}

// The entry may already be gone when the document is deleted (the shell
// closes the window of an entry that it removes), so nothing of it is
// touched here.
CVK01Doc::~CVK01Doc() = default;

// The entry is told its live window closed only while bound and while IsClosing() reports false.
void CVK01Doc::OnCloseDocument()
{
    if (!IsClosing() && m_pristroj)
        LiveWindowClosed(*m_pristroj);
    ui::CDocument::OnCloseDocument();
}

// A null entry is accepted: the title stays as it was, but the views still get kHintEntryBound.
void CVK01Doc::SetPristroj(CPristroj* entry)
{
    m_pristroj = entry;
    if (entry)
        SetTitle(entry->m_nazev);
    UpdateAllViews(nullptr, kHintEntryBound);
}

void CVK01Doc::OnSettings(QWidget* parent)
{
    if (!m_pristroj)
        return;
    OpenVKSettings(parent, *m_pristroj, m_sheet);
}

void CVK01Doc::OnTime(QWidget* parent)
{
    if (!m_pristroj)
        return;
    // The bracket and the io live until this function returns, past exec, and go out of scope
    // after the dialog.
    CPristrojLinkBracket link(*m_pristroj);
    CPristrojVKIo io(*m_pristroj);
    const ui::CGuardedDialog<CTimeSyncDlg> dialog(new CTimeSyncDlg(parent));
    if (dialog->SetPristroj(&io))
        dialog->exec();
}

bool CVK01Doc::EnergyMeterEnabled() const
{
    // Enabled only when the archive data is a CVKArchivData with HasVariantBit2 set; no archive,
    // or another type, gives false.
    const auto* data = m_pristroj ? dynamic_cast<const CVKArchivData*>(m_pristroj->GetArchivData()) : nullptr;
    return data && data->HasVariantBit2();
}

void CVK01Doc::OnEnergyMeter(QWidget* parent)
{
    if (!m_pristroj)
        return;
    // The meter's reads carry their own wait cursor: the "no answer" box
    // and the dialog itself come up with the ordinary pointer.
    CPristrojLinkBracket link(*m_pristroj);
    CPristrojVKIo io(*m_pristroj);
    const ui::CGuardedDialog<CEnergyMeterDlg> dialog(new CEnergyMeterDlg(parent));
    if (dialog->Attach(&io))
        dialog->exec();
}

void CVK01Doc::OnInfo(QWidget* parent)
{
    if (m_pristroj)
        CPristrojInfoDlg::Run(parent, CPristrojInfoSource::Of(*m_pristroj));
}

bool CVK01Doc::OpenCurrentFileEnabled() const
{
    // Both a measured entry and m_zaznamenavat are required.
    return m_pristroj && IsMeasured(*m_pristroj) && m_pristroj->m_zaznamenavat;
}

void CVK01Doc::OnOpenCurrentFile()
{
    const CArchivData* data = m_pristroj ? m_pristroj->GetArchivData() : nullptr;
    const QString path = data ? data->GetFilePath() : QString();
    auto& hooks = CArchivDocHooks::Instance();
    // Without a current file path or a hook, the command does nothing.
    if (!path.isEmpty() && hooks.openArchiveFile)
        hooks.openArchiveFile(path);
}

// Returns the file in folder whose first record time is the latest among those strictly before
// reference, skipping current. With starts 100, 200 and 300 and reference 250, the file starting
// at 200 wins. Files that fail to open or give no time range are skipped, and no match gives an
// empty string.
QString CVK01Doc::FindPreviousArchive(const QString& folder, const QString& current, std::int64_t reference, int type)
{
    const bool vkr = type == CPristroj::kVKR;
    QString best;
    std::int64_t bestStart = 0;
    const QDir dir(folder);
    const QString currentPath = current.isEmpty() ? QString() : QFileInfo(current).absoluteFilePath();
    const QString pattern = vkr ? QStringLiteral("*.vkr") : QStringLiteral("*.vk");
    for (const QFileInfo& file : dir.entryInfoList({pattern}, QDir::Files, QDir::Name)) {
        if (file.absoluteFilePath() == currentPath)
            continue;
        std::unique_ptr<CArchivData> candidate;
        if (vkr)
            candidate = std::make_unique<CVKRArchivData>();
        else
            candidate = std::make_unique<CVKArchivData>();
        if (!candidate->Open(file.absoluteFilePath()))
            continue;
        platform::CTime first, last;
        const bool ranged = candidate->GetFileTimeRange(first, last);
        // Each candidate is closed before the next one opens, so only one file is open at a time.
        candidate->Close();
        if (!ranged)
            continue;
        const std::int64_t start = first.GetTime();
        // Because > is strict, on equal starts the first file in name order is kept.
        if (start < reference && (best.isEmpty() || start > bestStart)) {
            best = file.absoluteFilePath();
            bestStart = start;
        }
    }
    return best;
}

void CVK01Doc::OnOpenPreviousFile(QWidget* parent)
{
    if (!m_pristroj)
        return;
    CArchivData* data = m_pristroj->GetArchivData();
    const QString current = data ? data->GetFilePath() : QString();
    platform::CTime first, last;
    const bool ranged = data && !current.isEmpty() && data->GetFileTimeRange(first, last);
    // The reference is the current file's start, or the present time when there is no usable
    // current file, which then finds the newest archive.
    const std::int64_t reference = ranged ? std::int64_t(first.GetTime()) : platform::CTime::GetCurrentTime().GetTime();
    // Without a current file the search runs in m_soubor itself.
    const QString folder = current.isEmpty() ? m_pristroj->m_soubor : QFileInfo(current).absolutePath();
    const QString previous = FindPreviousArchive(folder, current, reference, ArchiveFamily());
    if (previous.isEmpty()) {
        ui::ErrorBox(parent, QStringLiteral("Požadovaný soubor nenalezen."), ui::MsgButtons::Ok, ui::MsgIcon::Error);
        return;
    }
    if (auto& hooks = CArchivDocHooks::Instance(); hooks.openArchiveFile)
        hooks.openArchiveFile(previous);
}

namespace {

const char kReceiveQuestion[] = "Stisknutím tlačítka OK začne příjem dat z přístroje.\nPřijatá data budou uložena do "
                                "dočasného souboru.\nBěhem příjmu dat bude umožněno další nastavení.";

} // namespace

// After the user confirms with OK, the download window opens only when the entry's host is the
// application.
void CVK01Doc::OnReceiveData(QWidget* parent)
{
    CPristroj* entry = GetPristroj();
    if (!entry)
        return;
    if (ui::InfoBox(parent, QString::fromUtf8(kReceiveQuestion), ui::MsgButtons::OkCancel) != ui::MsgAnswer::Ok)
        return;
    // Without the application (or its download template) nothing follows.
    if (auto* app = dynamic_cast<CMavexApp*>(&entry->Host()))
        app->OpenDownloadWindow(*entry);
}

bool CVK01Doc::OpenByInstrumentEnabled() const
{
    return CMavexApp::OpenByInstrumentEnabled();
}

void CVK01Doc::OnOpenByInstrument(QWidget* parent)
{
    if (CPristroj* entry = GetPristroj())
        CMavexApp::OpenByInstrumentFor(*entry, parent);
}

} // namespace analysers_vk
