/*
 * Packs and unpacks controller measurement payloads by walking a table of struct offsets and
 * widths over a raw value struct. Each field is one byte or a 16-bit word: it is read from the
 * struct in host order and written to the payload low byte first. The changed-field functions also
 * compare against a previous struct and set one mask bit per field written, and the bit index is
 * the field's index in the table. The unpack functions check the payload length against the table
 * or the mask before writing, so a payload of the wrong length leaves the struct as it was.
 */
#include "archive/store/ControllerRecordCodec.h"

#include <cstring>

namespace archive::controller {

namespace {

// Reads from the value struct, not the payload: a 2-byte field is copied with memcpy, so an
// unaligned offset is readable and the word comes out in host order.
std::uint16_t FieldValue(const void* values, const FieldLayout& f)
{
    const auto* p = static_cast<const unsigned char*>(values) + f.offset;
    if (f.width == 1)
        return *p;
    std::uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void SetFieldValue(void* values, const FieldLayout& f, std::uint16_t v)
{
    auto* p = static_cast<unsigned char*>(values) + f.offset;
    if (f.width == 1)
        *p = static_cast<unsigned char>(v);
    else
        std::memcpy(p, &v, sizeof v);
}

// The bytes on disk are always low byte first, through AppendU16, whatever the host order.
void AppendField(QByteArray& out, const void* values, const FieldLayout& f)
{
    const std::uint16_t v = FieldValue(values, f);
    if (f.width == 1)
        out.append(char(v & 0xFF));
    else
        AppendU16(out, v);
}

// Reads from the payload, the counterpart of AppendField; the caller moves `p` on by the field's
// width.
std::uint16_t ReadField(const char* p, const FieldLayout& f)
{
    return f.width == 1 ? std::uint16_t(static_cast<unsigned char>(*p)) : ReadU16(p);
}

// The sum of the widths is the exact length of a full payload, for example 60 bytes for the 47
// Duskar fields.
int FullSize(std::span<const FieldLayout> fields)
{
    int size = 0;
    for (const FieldLayout& f : fields)
        size += f.width;
    return size;
}

} // namespace

void AppendU16(QByteArray& out, std::uint16_t value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

std::uint16_t ReadU16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // The bytes promote to int before the shift: bytes 0x34 then 0x12 give 0x1234.
    return std::uint16_t(b[0] | b[1] << 8);
}

QByteArray PackFull(const void* values, std::span<const FieldLayout> fields)
{
    QByteArray out;
    out.reserve(FullSize(fields));
    for (const FieldLayout& f : fields)
        AppendField(out, values, f);
    return out;
}

QByteArray PackChanged(const void* values, const void* previous, std::span<const FieldLayout> fields, int count,
                       std::uint64_t& mask)
{
    QByteArray out;
    mask = 0;
    // Only the first `count` fields take part, and never more than the table holds. When every
    // field is equal, the payload is empty and the mask is 0.
    for (int k = 0; k < count && std::size_t(k) < fields.size(); ++k) {
        const FieldLayout& f = fields[std::size_t(k)];
        if (FieldValue(values, f) == FieldValue(previous, f))
            continue;
        AppendField(out, values, f);
        mask |= std::uint64_t(1) << k;
    }
    return out;
}

int ChangedSize(std::span<const FieldLayout> fields, int count, std::uint64_t mask)
{
    int size = 0;
    // Must walk the fields in the same order and bounds as PackChanged and UnpackChanged, or the
    // announced size stops matching the payload.
    for (int k = 0; k < count && std::size_t(k) < fields.size(); ++k) {
        if (mask & (std::uint64_t(1) << k))
            size += fields[std::size_t(k)].width;
    }
    return size;
}

bool UnpackFull(const char* data, std::size_t size, void* values, std::span<const FieldLayout> fields)
{
    // The length is checked before any field is written; this is what keeps `values` untouched on
    // failure.
    if (size != std::size_t(FullSize(fields)))
        return false;
    for (const FieldLayout& f : fields) {
        SetFieldValue(values, f, ReadField(data, f));
        data += f.width;
    }
    return true;
}

bool UnpackChanged(const char* data, std::size_t size, void* values, std::span<const FieldLayout> fields, int count,
                   std::uint64_t mask)
{
    // A mask that announces more or fewer bytes than were given rejects the whole record, so no
    // field is half-applied.
    if (size != std::size_t(ChangedSize(fields, count, mask)))
        return false;
    for (int k = 0; k < count && std::size_t(k) < fields.size(); ++k) {
        if (!(mask & (std::uint64_t(1) << k)))
            continue;
        const FieldLayout& f = fields[std::size_t(k)];
        SetFieldValue(values, f, ReadField(data, f));
        data += f.width;
    }
    return true;
}

} // namespace archive::controller
