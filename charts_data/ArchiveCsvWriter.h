#pragma once

#include "platform/Time32.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace platform {
class SaveFile;
}

// The separated-values file of an archive window's value list. Nothing in
// the program reads these files back; spreadsheets do, so the layout (quotes,
// trailing separators, code page 1250, CR LF) stays as users' sheets expect.
namespace charts {

// Decimal separator choice of the export dialog: 0 "čárka" (fields separated
// by ";" and value points written as commas), 1 "tečka" (fields separated by
// ",").
enum CsvDecimal { kCsvDecimalComma = 0, kCsvDecimalPoint = 1 };

// Lines of such a file: every field in double quotes (quotes inside are
// left as they are) and followed by the separator, in code page 1250, each
// line ended by CR LF.
class CCsvLines {
public:
    explicit CCsvLines(const QString& separator);

    void Field(const QString& text) { Field(text, false); }
    // With `decimalComma` every '.' of the text is written as ','.
    void Field(const QString& text, bool decimalComma);
    // The number as QString::number writes it.
    void Field(qint64 number);
    void Separators(int n);
    void End();
    QByteArray Take() { return std::move(m_out); }
    const QByteArray& Bytes() const { return m_out; }
    void Clear() { m_out.truncate(0); }
    qsizetype Size() const { return m_out.size(); }

private:
    // `n` more bytes at the end of the text, to be cut back to what was
    // written.
    char* Room(qsizetype n);
    // Ends the field whose text ends at `p`: its quote and separator.
    void Close(char* p);

    QByteArray m_sep;
    QByteArray m_out;
};

// What one export writes. `captions[0]` is the time caption, then one per
// checked column; `rows` reads the block of rows around row `r` (as the
// store's row reader: up to 10 rows from 3 before `r`), giving their count,
// the index of the first and each row's seconds from the window start.
struct CsvExportData {
    QString instrument;
    QStringList captions;
    int rowCount = 0;
    platform::CTime start;
    platform::CTime end;
    std::function<std::vector<QStringList>(int r, int& count, int& first, std::vector<int>& seconds)> rows;
    // Asked before each block of rows (may be empty): true ends the export
    // with nothing written.
    std::function<bool()> stop;
};

// The path as typed: blanks trimmed, ".csv" appended unless it ends the path.
QString NormaliseCsvPath(const QString& path);
// "data.csv" in the folder of `nearPath` (everything up to its last separator).
QString DefaultCsvPath(const QString& nearPath);

// The file's bytes.
QByteArray BuildArchiveCsv(int decimal, const CsvExportData& data);
// Writes the file at the normalised `path` (replaced only when the whole file
// landed on disk). 1 on success; 0 with a Czech `error` when the file cannot be
// opened or written, or the export was stopped.
int WriteArchiveCsv(const QString& path, int decimal, const CsvExportData& data, QString& error);
// Why a file of values was not written, naming it.
QString CsvWriteFailedText(const platform::SaveFile& file);

} // namespace charts
