#pragma once

#include "model/PrevodTyp.h"

// The command codes the VK and VKT analysers answer alike; each family sends
// them in its own frame format with its own record sizes.
namespace commands::analyser {

inline constexpr BYTE kSetTime = 0x10;
inline constexpr BYTE kGetTime = 0x11;
inline constexpr BYTE kSyncClock = 0x12;
inline constexpr BYTE kReadStatus = 0x14;
inline constexpr BYTE kReadNoteBook = 0x1F;
inline constexpr BYTE kWriteNoteBook = 0x20;
inline constexpr BYTE kWriteStatus = 0x23;
inline constexpr BYTE kReadConfig = 0x26;
inline constexpr BYTE kWriteConfig = 0x27;
inline constexpr BYTE kReadInstallation = 0x28;
inline constexpr BYTE kWriteInstallation = 0x29;
inline constexpr BYTE kReadOutputs = 0x30;
inline constexpr BYTE kWriteOutputs = 0x31;
inline constexpr BYTE kReadTariff = 0x32;
inline constexpr BYTE kWriteTariff = 0x33;
inline constexpr BYTE kReadEnergy = 0x34;
inline constexpr BYTE kResetEnergy = 0x35;
inline constexpr BYTE kReadValues = 0x3A;

} // namespace commands::analyser
