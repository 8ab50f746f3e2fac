#pragma once

#include <QString>

class QPrinter;

namespace charts {

// A printout to a file (the print dialog's PDF printer) is printed into a
// file beside it first and takes the file's place only once it is whole:
// the printer's engine tells no write that failed, and a disk that filled
// during the job leaves a cut file. A printout that did not land whole
// leaves the earlier file as it was, and is told.
class CPrintToFile {
public:
    // Points `printer` at the file beside when it prints to a file.
    explicit CPrintToFile(QPrinter& printer);
    // Unfinished: the file beside goes; the printer names its file again.
    ~CPrintToFile();
    CPrintToFile(const CPrintToFile&) = delete;
    CPrintToFile& operator=(const CPrintToFile&) = delete;

    // After the job ended: the printout takes its file's place; false, with
    // `why` for the user (naming the file), when it is not whole.
    bool Finish(QString& why);
    // Whether the job goes to a file through this object.
    bool ToFile() const { return !m_beside.isEmpty(); }
    // The job stopped before its end: what the user is told (naming the
    // file). Call before this object goes.
    QString StoppedText() const;

private:
    QString FailedText(const QString& reason) const;

    QPrinter& m_printer;
    QString m_target;
    QString m_beside;
};

} // namespace charts
