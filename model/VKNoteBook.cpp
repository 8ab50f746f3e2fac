#include "model/VKNoteBook.h"

#include "platform/Cp1250.h"

#include <cstring>

QORIN_IMPLEMENT_SERIAL(CVKNoteBook, &CPrevodTyp::classCPrevodTyp, 1)

namespace {

// Header block: 32 name bytes, 10 and 22 bytes, four dwords, a word, two
// groups of four words, a dword and 26 bytes.
constexpr int kDwords = 64;
constexpr int kWord = 80;
constexpr int kWordsA = 82;
constexpr int kWordsB = 90;
constexpr int kLastDword = 98;
constexpr int kTail = 102;

} // namespace

void CVKNoteBook::Serialize(SerialArchive& ar)
{
    // The dwords and words are kept as the instrument's bytes; written as
    // little-endian host values they keep that byte order in the file too,
    // so the header travels as byte slices in the stored order.
    const auto slice = [&](int offset, int size) {
        if (ar.GetMode() & 1)
            ar.ReadExact(m_header + offset, size);
        else
            ar.Write(m_header + offset, size);
    };
    slice(0, 64); // name, 10 and 22 bytes
    slice(kWord, 2);
    for (int k = 0; k < 4; ++k) {
        slice(kDwords + 4 * k, 4);
        slice(kWordsA + 2 * k, 2);
        slice(kWordsB + 2 * k, 2);
    }
    slice(kLastDword, 4);
    slice(kTail, kPageSize - kTail);
    for (QString& line : m_lines) {
        if (ar.GetMode() & 1)
            ar >> line;
        else
            ar << line;
    }
}

BOOL CVKNoteBook::FromRawPage(int n, const BYTE* image)
{
    if (n == 0) {
        std::memcpy(m_header, image, kPageSize);
        return TRUE;
    }
    if (n < 1 || n >= kPageCount)
        return FALSE;
    for (int j = 0; j < 4; ++j)
        m_lines[4 * (n - 1) + j] = platform::FromCp1250Field(image + j * kLineBytes, kLineBytes);
    return TRUE;
}

BOOL CVKNoteBook::ToRawPage(int n, BYTE* image) const
{
    if (n == 0) {
        std::memcpy(image, m_header, kPageSize);
        return TRUE;
    }
    if (n < 1 || n >= kPageCount)
        return FALSE;
    for (int j = 0; j < 4; ++j)
        platform::ToCp1250Field(image + j * kLineBytes, kLineBytes, kLineBytes, m_lines[4 * (n - 1) + j]);
    return TRUE;
}

QString CVKNoteBook::GetRecordName() const
{
    return platform::FromCp1250Field(m_header, kNameBytes + 1);
}

void CVKNoteBook::SetRecordName(const QString& name)
{
    platform::ToCp1250Field(m_header, kNameBytes + 1, kNameBytes, name);
}

QString CVKNoteBook::GetLine(int i) const
{
    return i >= 0 && i < kLineCount ? m_lines[i] : QString();
}

void CVKNoteBook::SetLine(int i, const QString& text)
{
    if (i >= 0 && i < kLineCount)
        m_lines[i] = text;
}
