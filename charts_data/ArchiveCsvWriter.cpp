#include "charts_data/ArchiveCsvWriter.h"

#include "archive/store/ArchivRowCursor.h"
#include "platform/Cp1250.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include <QSaveFile>

namespace charts {

namespace {

const QString kTimeFormat = QStringLiteral("%d.%m.%y %H:%M:%S");

} // namespace

// Lines are built in place: an export of a long window writes millions of
// fields, and a string made for each would cost more than the rows do.
void CCsvLines::Field(const QString& text, bool decimalComma)
{
    m_line += QLatin1Char('"');
    const qsizetype at = m_line.size();
    m_line += text;
    if (decimalComma) {
        QChar* c = m_line.data() + at;
        for (QChar* end = m_line.data() + m_line.size(); c != end; ++c)
            if (*c == QLatin1Char('.'))
                *c = QLatin1Char(',');
    }
    m_line += QLatin1Char('"');
    m_line += m_sep;
}

void CCsvLines::Separators(int n)
{
    for (int i = 0; i < n; ++i)
        m_line += m_sep;
}

void CCsvLines::End()
{
    m_out += platform::ToCp1250(m_line);
    m_out += "\r\n";
    m_line.truncate(0); // keeps its room for the next line
}

QString NormaliseCsvPath(const QString& path)
{
    // "DATA.CSV" typed on a system whose file names ignore case is already a
    // CSV file: adding a second ending would hide it from the user.
    QString p = path.trimmed();
    if (!p.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        p += QStringLiteral(".csv");
    return p;
}

QString DefaultCsvPath(const QString& nearPath)
{
    const qsizetype cut = std::max(nearPath.lastIndexOf(QLatin1Char('/')), nearPath.lastIndexOf(QLatin1Char('\\')));
    return nearPath.left(cut + 1) + QStringLiteral("data.csv");
}

namespace {

// The bytes go to `put` piece by piece as they are made, so that a long
// window is never held whole in memory; false as soon as `put` refuses one.
bool EmitArchiveCsv(int decimal, const CsvExportData& data, const std::function<bool(QByteArray)>& put)
{
    constexpr qsizetype kPiece = 1 << 20;
    const bool comma = decimal == kCsvDecimalComma;
    const int columns = int(data.captions.size());
    CCsvLines out(comma ? QStringLiteral(";") : QStringLiteral(","));

    // The name's own separator is the first of the C that pad the preamble
    // to the width of the table.
    const auto preamble = [&](int label, const QString& value) {
        out.Field(platform::LoadString(label));
        out.Field(value);
        out.Separators(columns - 1);
        out.End();
    };
    preamble(platform::IDS_EXPORT_DEVICE_LABEL, data.instrument);
    preamble(platform::IDS_EXPORT_FROM_LABEL, data.start.Format(kTimeFormat));
    preamble(platform::IDS_EXPORT_TO_LABEL, data.end.Format(kTimeFormat));
    out.End();

    const QString timeCaption = columns > 0 ? data.captions[0] : platform::LoadString(platform::IDS_TIME);
    out.Field(timeCaption + QStringLiteral("1"));
    out.Field(timeCaption + QStringLiteral("2 [s]"));
    for (int c = 1; c < columns; ++c)
        out.Field(data.captions[c]);
    out.End();

    for (int r = 0; r < data.rowCount && data.rows;) {
        if (data.stop && data.stop())
            return false;
        int count = 0;
        int first = -1;
        std::vector<int> seconds;
        // The store's pages start a few rows before the row asked for: asked
        // for the row that many after the next one to write, a page brings
        // only new rows. A page that does not reach back to the next row
        // (its block starts after it) is asked for again at that row.
        std::vector<QStringList> block = data.rows(r + archive::kRowsBeforeAsked, count, first, seconds);
        if (count <= 0 || first > r) {
            count = 0;
            first = -1;
            seconds.clear();
            block = data.rows(r, count, first, seconds);
        }
        const int before = r;
        for (int j = 0; j < count && j < int(block.size()); ++j) {
            if (first + j != r)
                continue;
            const QStringList& row = block[std::size_t(j)];
            out.Field(row.value(0));
            out.Field(QString::number(j < int(seconds.size()) ? seconds[std::size_t(j)] : 0));
            for (int c = 1; c < columns; ++c)
                out.Field(c < row.size() ? row.at(c) : QString(), comma);
            out.End();
            ++r;
        }
        if (out.Size() >= kPiece && !put(out.Take()))
            return false;
        // A row the store cannot give is left out; asking for it again would
        // never end.
        if (r == before)
            ++r;
    }

    for (int i = 0; i < 3; ++i) {
        out.Separators(columns);
        out.End();
    }
    return put(out.Take());
}

} // namespace

QByteArray BuildArchiveCsv(int decimal, const CsvExportData& data)
{
    QByteArray bytes;
    EmitArchiveCsv(decimal, data, [&bytes](QByteArray piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

int WriteArchiveCsv(const QString& path, int decimal, const CsvExportData& data, QString& error)
{
    QSaveFile file(NormaliseCsvPath(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = platform::LoadString(platform::IDS_FILE_OPEN_FAILED);
        return 0;
    }
    const bool written = EmitArchiveCsv(decimal, data, [&file](const QByteArray& piece) {
        return file.write(piece) == piece.size();
    });
    if (!written || !file.commit()) {
        file.cancelWriting();
        error = data.stop && data.stop() ? QStringLiteral("Export byl přerušen.")
                                         : QStringLiteral("Soubor se nepodařilo zapsat.");
        return 0;
    }
    error.clear();
    return 1;
}

} // namespace charts
