/*
 * Implements the download document's start operations, the registration of its two templates, and
 * lookups across open documents. Each Start call forwards to CDownloaderDocState with the first
 * view, cast to the form interface that kind of download needs, then takes the title from the
 * state. FindDownloadOf walks every template's documents to find a download whose worker is
 * talking to a given line and address. OpenProfileDownloader finds the profile template by its
 * file-type name, opens a new document and starts it.
 */
#include "link_ui/DownloaderDoc.h"

#include "link_ui/DownloadWindowView.h"
#include "link_ui/DownloaderView.h"
#include "link_ui/DownloaderViewProf.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"

IDownloaderView* CDownloaderDoc::FirstForm() const
{
    // dynamic_cast gives null when the first view is not a downloader form.
    return dynamic_cast<IDownloaderView*>(FirstView());
}

void CDownloaderDoc::StartDownload(const CPristroj& source)
{
    m_state.StartDownload(source, FirstForm());
    SetTitle(m_state.Title());
}

void CDownloaderDoc::StartIntervalDownload(const CPristroj& source, CTime from, CTime to, BOOL fromOpen, BOOL toOpen,
                                           const QString& file)
{
    m_state.StartIntervalDownload(source, from, to, fromOpen, toOpen, file, FirstForm());
    SetTitle(m_state.Title());
}

void CDownloaderDoc::StartProfileDownload(const CPristroj& source, const QString& file, int kind, CTime date,
                                          const CProfileStatus* status)
{
    // A profile download needs the profile form's interface rather than IDownloaderView.
    m_state.StartProfileDownload(source, file, kind, date, status,
                                 dynamic_cast<IDownloaderProfileView*>(FirstView()));
    SetTitle(m_state.Title());
}

void AddDownloaderTemplates(ui::CDocManager& manager)
{
    // The two templates share the document class and the frame and differ only in the view:
    // CDownloaderView for archives, CDownloaderViewProf for profiles.
    manager.AddTemplate(ui::MakeDocTemplate<CDownloaderDoc, ui::CDownloaderChildFrame, CDownloaderView>(
        191, CDownloaderDoc::DocString()));
    manager.AddTemplate(ui::MakeDocTemplate<CDownloaderDoc, ui::CDownloaderChildFrame, CDownloaderViewProf>(
        305, CDownloaderDoc::ProfileDocString()));
}

CDownloaderDoc* FindDownloadOf(const ui::CDocManager& manager, const CPristroj& entry)
{
    for (const auto& docTemplate : manager.Templates()) {
        for (ui::CDocument* document : docTemplate->Documents()) {
            auto* download = qobject_cast<CDownloaderDoc*>(document);
            // Other document types and documents already closing are skipped.
            if (!download || download->IsClosing())
                continue;
            // A window whose download has ended (its records waiting for the
            // user's choice of file, or a retry question) sends nothing.
            const auto* form = dynamic_cast<const CDownloadWindowView*>(download->FirstView());
            // A form that is not a download window also counts as not talking.
            if (!form || !form->IsWorkerRunning())
                continue;
            const CPristroj& talking = download->Instrument();
            // Addresses are compared as WireAddress gives them, so two entries match when they
            // send the same address on the same line.
            if (talking.m_com == entry.m_com
                && CPristroj::WireAddress(talking.m_adresa) == CPristroj::WireAddress(entry.m_adresa))
                return download;
        }
    }
    return nullptr;
}

CDownloaderDoc* OpenProfileDownloader(ui::CDocManager& manager, const CPristroj& instrument, const QString& file,
                                      int kind, CTime date, const CProfileStatus* status)
{
    ui::CDocTemplate* found =
        manager.FindTemplate(ui::CDocTemplate::regFileTypeName, QStringLiteral("Profile Downloader"));
    // The empty path asks for a new document; a found template that makes some other document type
    // yields null, as does a missing template.
    auto* document = found ? dynamic_cast<CDownloaderDoc*>(found->OpenDocumentFile(QString(), true)) : nullptr;
    if (document)
        document->StartProfileDownload(instrument, file, kind, date, status);
    return document;
}
