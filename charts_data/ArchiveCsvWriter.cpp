#include "charts_data/ArchiveCsvWriter.h"

#include "archive/store/ArchivRowCursor.h"
#include "platform/Cp1250.h"
#include "platform/SaveFile.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include <QDir>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace charts {

namespace {

const QString kTimeFormat = QStringLiteral("%d.%m.%y %H:%M:%S");
const QString kNoCell;

} // namespace

CCsvLines::CCsvLines(const QString& separator) : m_sep(platform::ToCp1250(separator)) {}

// Fields go straight into the file's bytes: an export of a long window
// writes millions of them, and a string or a conversion made for each would
// cost more than the rows do.
char* CCsvLines::Room(qsizetype n)
{
    const qsizetype at = m_out.size();
    if (at + n > m_out.capacity())
        m_out.reserve(std::max(2 * m_out.capacity(), at + n));
    m_out.resize(at + n);
    return m_out.data() + at;
}

void CCsvLines::Close(char* p)
{
    *p++ = '"';
    std::memcpy(p, m_sep.constData(), std::size_t(m_sep.size()));
    m_out.truncate(p + m_sep.size() - m_out.constData());
}

void CCsvLines::Field(const QString& text, bool decimalComma)
{
    char* p = Room(text.size() + 2 + m_sep.size());
    *p++ = '"';
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = src + text.size();
    for (; src != end; ++src) {
        char16_t c = *src;
        if (c >= 0x80) {
            // A surrogate pair is one character the code page cannot carry.
            if (QChar::isHighSurrogate(c) && src + 1 != end && QChar::isLowSurrogate(src[1]))
                ++src;
            *p++ = platform::ToCp1250Char(c);
            continue;
        }
        if (c == u'.' && decimalComma)
            c = u',';
        *p++ = char(c);
    }
    Close(p);
}

void CCsvLines::Field(qint64 number)
{
    constexpr qsizetype kDigits = 20;
    char* p = Room(kDigits + 2 + m_sep.size());
    *p++ = '"';
    p = std::to_chars(p, p + kDigits, number).ptr;
    Close(p);
}

void CCsvLines::Separators(int n)
{
    for (int i = 0; i < n; ++i)
        m_out += m_sep;
}

void CCsvLines::End()
{
    m_out += "\r\n";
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
            // Cells are read in place: a copy of each would cost two atomic
            // counts per field.
            const auto cell = [&row](int c) -> const QString& { return c < row.size() ? row.at(c) : kNoCell; };
            out.Field(cell(0));
            out.Field(qint64(j < int(seconds.size()) ? seconds[std::size_t(j)] : 0));
            for (int c = 1; c < columns; ++c)
                out.Field(cell(c), comma);
            out.End();
            ++r;
        }
        if (out.Size() >= kPiece) {
            if (!put(out.Bytes()))
                return false;
            out.Clear(); // keeps its room for the next piece
        }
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

QString CsvWriteFailedText(const platform::SaveFile& file)
{
    return QString::fromUtf8("Soubor „%1“ se nepodařilo zapsat: %2")
        .arg(QDir::toNativeSeparators(file.Path()), file.Reason());
}

int WriteArchiveCsv(const QString& path, int decimal, const CsvExportData& data, QString& error)
{
    platform::SaveFile file(NormaliseCsvPath(path));
    if (!file.Open()) {
        error = file.NoSpace() ? CsvWriteFailedText(file) : platform::LoadString(platform::IDS_FILE_OPEN_FAILED);
        return 0;
    }
    const bool written = EmitArchiveCsv(decimal, data, [&file](const QByteArray& piece) { return file.Write(piece); });
    if (!written && data.stop && data.stop()) {
        file.Cancel();
        error = QStringLiteral("Export byl přerušen.");
        return 0;
    }
    if (!written || !file.Commit()) {
        error = CsvWriteFailedText(file);
        return 0;
    }
    error.clear();
    return 1;
}

} // namespace charts
