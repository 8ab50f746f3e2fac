#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>

// The little-endian 32-bit fields of the records the windows keep in an
// archive's settings stream (their layout, graph and statistics choices). A
// read never goes past the end of the block.
namespace platform::recordbytes {

inline void PutInt(QByteArray& out, std::int32_t value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

inline void PutInt(QByteArray& out, std::uint32_t value)
{
    PutInt(out, std::int32_t(value));
}

inline void PutFloat(QByteArray& out, float value)
{
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutInt(out, bits);
}

// A value stored as a block: its length (4), then the float.
inline void PutBlob(QByteArray& out, float value)
{
    PutInt(out, 4);
    PutFloat(out, value);
}

class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    bool Int(std::int32_t& out)
    {
        if (m_pos + 4 > m_data.size())
            return false;
        out = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    bool Int(std::uint32_t& out)
    {
        std::int32_t v = 0;
        if (!Int(v))
            return false;
        out = std::uint32_t(v);
        return true;
    }
    bool Float(float& out)
    {
        std::int32_t bits = 0;
        if (!Int(bits))
            return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }
    // A block whose length is not 4 is not a value of ours.
    bool Blob(float& out)
    {
        std::int32_t length = 0;
        return Int(length) && length == 4 && Float(out);
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

} // namespace platform::recordbytes
