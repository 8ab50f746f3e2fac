/*
 * Defines the archive documents for the five instrument families. Each constructor gives the
 * shared base its file extension, a message icon and its own open-by-instrument command id.
 * DocString supplies the newline-separated registration fields: name, filter text, extension and
 * file type id. The VK and VKT documents add a meter command and a patch command to the Archiv
 * menu and handle them in OnCommand before falling back to the base. The meter command goes
 * through OpenMeterDocument, which opens a meter document reading from the same archive object.
 */
#include "archive_docs/FamilyArchivDocs.h"

#include "archive_docs/MeterArchivDoc.h"
#include "link/Pristroj.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"

CArchivDoc::CArchivDoc() : CArchivDocBase(CQorinArchivData::Extension(), ui::MsgIcon::Warning, kOpenByInstrument) {}
CArchivDoc::~CArchivDoc() = default;

QString CArchivDoc::DocString()
{
    // The sixth field, "Archiv.Document", is the file type id that COpenArchiveDlg::FileTypeIdOf
    // gives a ".qor" path, so both must stay equal.
    return QStringLiteral("Qorin Archiv\nArchiv\n\nQorin Archiv (*.qor)\n.qor\nArchiv.Document\nQorin Archiv");
}

CDuskarArchivDoc::CDuskarArchivDoc()
    : CArchivDocBase(CDuskarArchivData::Extension(), ui::MsgIcon::Warning, kOpenByInstrument)
{
}
CDuskarArchivDoc::~CDuskarArchivDoc() = default;

QString CDuskarArchivDoc::DocString()
{
    return QStringLiteral(
        "Duskar Archiv\nNArchiv\n\nDuskar Archiv (*.dsk)\n.dsk\nDuskarArchiv.Document\nDuskar Archiv");
}

CVKArchivDoc::CVKArchivDoc() : CArchivDocBase(QStringLiteral(".vk"), ui::MsgIcon::None, kOpenByInstrument) {}
CVKArchivDoc::~CVKArchivDoc() = default;

QString CVKArchivDoc::DocString()
{
    return QStringLiteral("VK Archiv\nArchiv\n\nVK Archiv (*.vk)\n.vk\nVKArchiv.Document\nVK Archiv");
}

// Returns true for a command it handled; any other id is left to the base class.
bool CVKArchivDoc::OnCommand(int id)
{
    if (id == archive::cmd::kMeter) {
        // The meter template is looked up by its registered file type name, and the new meter
        // document reads from this document's own archive.
        archive::OpenMeterDocument(QStringLiteral("Bexor Archiv"), m_archiv);
        return true;
    }
    if (id == archive::cmd::kPatch) {
        PatchArchive(CPristroj::kVK);
        return true;
    }
    return CArchivDocBase::OnCommand(id);
}

namespace {

// VK and VKT share this pair of items, so both put the same ids, texts and menu in the list.
void AppendMeterCommands(std::vector<ui::CommandItem>& items)
{
    const QString menu = QStringLiteral("&Archiv");
    items.push_back({archive::cmd::kMeter, QStringLiteral("Elektroměr"), menu, ui::kMeasurementBarId, false});
    items.push_back({archive::cmd::kPatch, QStringLiteral("Záplatovat archiv..."), menu, ui::kMeasurementBarId, false});
}

} // namespace

void CVKArchivDoc::AppendCommands(std::vector<ui::CommandItem>& items)
{
    // The base items are appended first, so the meter and patch items follow them.
    CArchivDocBase::AppendCommands(items);
    AppendMeterCommands(items);
}

void CVKTArchivDoc::AppendCommands(std::vector<ui::CommandItem>& items)
{
    CArchivDocBase::AppendCommands(items);
    AppendMeterCommands(items);
}

bool CVKArchivDoc::IsCommandEnabled(int id)
{
    if (id == archive::cmd::kMeter) {
        CIden iden;
        // While the navigator is busy, the last stored state is returned without reading the
        // archive. Otherwise the command is enabled only when the identification is read and bit
        // 0x04 of its model is set. For example, model 0x06 enables it and model 0x03 disables it.
        if (!Navigator().Busy())
            m_meterEnabled = m_archiv.GetIdenAt(iden) && (iden.model & 0x04) != 0;
        return m_meterEnabled;
    }
    return CArchivDocBase::IsCommandEnabled(id);
}

CVKRArchivDoc::CVKRArchivDoc() : CArchivDocBase(QStringLiteral(".vkr"), ui::MsgIcon::None, kOpenByInstrument) {}
CVKRArchivDoc::~CVKRArchivDoc() = default;

QString CVKRArchivDoc::DocString()
{
    return QStringLiteral("VKR Archiv\nArchiv\n\nVKR Archiv (*.vkr)\n.vkr\nVKRArchiv.Document\nVKR Archiv");
}

CVKTArchivDoc::CVKTArchivDoc() : CArchivDocBase(CVKTArchivData::Extension(), ui::MsgIcon::None, kOpenByInstrument)
{
}
CVKTArchivDoc::~CVKTArchivDoc() = default;

QString CVKTArchivDoc::DocString()
{
    return QStringLiteral("VKT Archiv\nArchiv\n\nVKT Archiv (*.vkt)\n.vkt\nVKTArchiv.Document\nVKT Archiv");
}

bool CVKTArchivDoc::OnCommand(int id)
{
    if (id == archive::cmd::kMeter) {
        archive::OpenMeterDocument(QStringLiteral("VKTBexor Archiv"), m_archiv);
        return true;
    }
    if (id == archive::cmd::kPatch) {
        PatchArchive(CPristroj::kVKT);
        return true;
    }
    return CArchivDocBase::OnCommand(id);
}

namespace archive {

// Returns null, with no document left open, when the hook, the manager or the template is missing,
// or when the archive cannot be opened.
ui::CDocument* OpenMeterDocument(const QString& typeName, CArchivData& source)
{
    const auto& hooks = CArchivDocHooks::Instance();
    ui::CDocManager* manager = hooks.docManager ? hooks.docManager() : nullptr;
    ui::CDocTemplate* found = manager ? manager->FindTemplate(ui::CDocTemplate::regFileTypeName, typeName) : nullptr;
    if (!found)
        return nullptr;
    // An empty path asks the template for a new, untitled document. The cast is null when the
    // template makes some other kind of document.
    auto* meter = dynamic_cast<CMeterArchivDocBase*>(found->OpenDocumentFile(QString(), true));
    if (!meter)
        return nullptr;
    if (!meter->OpenArchive(source)) {
        // A failed open closes the just-created document, so no empty meter window stays behind.
        meter->OnCloseDocument();
        return nullptr;
    }
    meter->ReadCurrentBlock();
    // The window opened empty, as narrow as an empty table; the filled one
    // asks for room for every column.
    if (ui::CView* view = meter->FirstView())
        if (ui::CChildFrame* frame = view->GetParentFrame())
            frame->FitToView();
    return meter;
}

} // namespace archive
