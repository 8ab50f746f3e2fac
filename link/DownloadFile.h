#pragma once

#include "model/PrevodTyp.h"
#include "platform/SaveFile.h"

#include <QString>

#include <memory>
#include <stdexcept>

// A file operation of a download failed (create, write, close).
class CDownloadFileError : public std::runtime_error {
public:
    CDownloadFileError(const char* what, const QString& path, bool noSpace)
        : std::runtime_error(what), m_path(path), m_noSpace(noSpace)
    {
    }
    const QString& Path() const { return m_path; }
    // The disk had no room for the file.
    bool NoSpace() const { return m_noSpace; }

private:
    QString m_path;
    bool m_noSpace = false;
};

// The file a download fills: records serialised one after the other, each
// put on disk as soon as it is stored. The file of that name appears, or
// replaces the earlier one, only when Finish has put the whole download on
// disk; a download that does not reach it leaves the earlier file as it was
// (Discard), so that a file of that name is always a whole download.
class CDownloadFile {
public:
    CDownloadFile() = default;
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;
    // A file still open here was not finished: it goes.
    ~CDownloadFile();

    // Begins the file for writing; false when it cannot (NoSpace tells
    // whether the disk was full).
    bool Create(const QString& path);
    bool IsOpen() const { return m_file != nullptr; }
    const QString& Path() const { return m_path; }
    bool NoSpace() const { return m_noSpace; }

    // Throw CDownloadFileError when the file refuses the bytes, or
    // platform::ArchiveError from the record's serialisation.
    void Store(CPrevodTyp& record);
    void Store(const QByteArray& bytes);
    // Stores the empty block that ends a download and puts the file in
    // place.
    void Finish();
    // Gives the download up; the file of that name stays as it was.
    void Discard();

private:
    [[noreturn]] void Failed(const char* what);

    std::unique_ptr<platform::SaveFile> m_file;
    QString m_path;
    bool m_noSpace = false;
};
