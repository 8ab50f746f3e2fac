#pragma once

#include "model/VKAktData.h"

#include <array>
#include <cstdint>

namespace vktest {

// VK measurement codes set a phase at a time, in the order the tables list
// them; the no-value codes under short names.
constexpr WORD kNoU = CVKAktData::kNoVoltage;
constexpr std::int16_t kNoI = CVKAktData::kNoCurrent;
constexpr std::int8_t kNoF = CVKAktData::kNoFactor;
constexpr std::int32_t kNoP = CVKAktData::kNoPower;
constexpr BYTE kNo = CVKAktData::kNoCode;

// Power codes are 1/320000 W at ratios 1.
constexpr std::int32_t Watts(double w)
{
    return std::int32_t(w * 320000);
}

inline void Phases(CVKAktData& v, std::array<WORD, 3> u, std::array<WORD, 3> uLine, std::array<std::int16_t, 3> i)
{
    for (std::size_t k = 0; k < 3; ++k) {
        v.SetU(int(k), u[k]);
        v.SetULine(int(k), uLine[k]);
        v.SetI(int(k), i[k]);
    }
}

inline void Factors(CVKAktData& v, std::array<std::int8_t, 3> pf, std::array<std::int8_t, 3> cos)
{
    for (std::size_t k = 0; k < 3; ++k) {
        v.SetPF(int(k), pf[k]);
        v.SetCos(int(k), cos[k]);
    }
}

inline void Powers(CVKAktData& v, std::array<std::int32_t, 3> p, std::array<std::int32_t, 3> q,
                   std::array<std::int32_t, 3> s)
{
    for (std::size_t k = 0; k < 3; ++k) {
        v.SetP(int(k), p[k]);
        v.SetQ(int(k), q[k]);
        v.SetS(int(k), s[k]);
    }
}

inline void Distortion(CVKAktData& v, std::array<BYTE, 3> u, std::array<BYTE, 3> i)
{
    for (std::size_t k = 0; k < 3; ++k) {
        v.GetVoltageHarmonics().SetThdCode(int(k), u[k]);
        v.GetCurrentHarmonics().SetThdCode(int(k), i[k]);
    }
}

} // namespace vktest
