/*
 * Writes a download into a platform::SaveFile. Create opens it, each Store serialises a record and
 * writes its bytes, Finish appends an empty CUniTyp block and commits, and Discard cancels. A
 * refused write or commit goes through Failed, which cancels the file and throws
 * CDownloadFileError.
 */
#include "link/DownloadFile.h"

#include "model/UniTyp.h"
#include "platform/Archive.h"

CDownloadFile::~CDownloadFile()
{
    Discard();
}

bool CDownloadFile::Create(const QString& path)
{
    Discard();
    m_path = path;
    m_noSpace = false;
    if (path.isEmpty())
        return false;
    auto file = std::make_unique<platform::SaveFile>(path);
    if (!file->Open()) {
        m_noSpace = file->NoSpace();
        return false;
    }
    m_file = std::move(file);
    return true;
}

void CDownloadFile::Store(CPrevodTyp& record)
{
    platform::SerialArchive ar;
    record.Serialize(ar);
    Store(ar.buffer());
}

void CDownloadFile::Store(const QByteArray& bytes)
{
    if (!m_file || !m_file->Write(bytes))
        Failed("download file write failed");
}

void CDownloadFile::Finish()
{
    CUniTyp end;
    Store(end);
    if (!m_file->Commit())
        Failed("download file close failed");
    m_file.reset();
}

void CDownloadFile::Discard()
{
    if (m_file)
        m_file->Cancel();
    m_file.reset();
}

void CDownloadFile::Failed(const char* what)
{
    // Read before Discard resets m_file; read afterwards, it would always be false.
    m_noSpace = m_file && m_file->NoSpace();
    Discard();
    throw CDownloadFileError(what, m_path, m_noSpace);
}
