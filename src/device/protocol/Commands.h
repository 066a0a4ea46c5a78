// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command and report codes of the indicator, and the framing of output reports.

#include <cstddef>
#include <cstdint>

namespace kl::device {

inline constexpr std::uint8_t CMD_CONFIG = 0x1E;
inline constexpr std::uint8_t CMD_MEASURE = 0x20;
inline constexpr std::uint8_t CMD_SAVE_PK = 0x81;
inline constexpr std::uint8_t CMD_SAVE_MEASURE = 0x82;
inline constexpr std::uint8_t CMD_SAVE_RS485 = 0x83;
inline constexpr std::uint8_t CMD_SAVE_OTHERS = 0x84;
inline constexpr std::uint8_t CMD_RESET_MINMAX = 0x91;
inline constexpr std::uint8_t CMD_FACTORY = 0x92;

// Frame lengths of the commands (code byte included).
inline constexpr std::size_t kConfigRequestLength = 1;
inline constexpr std::size_t kSavePkLength = 14;
inline constexpr std::size_t kSaveMeasureLength = 20;
inline constexpr std::size_t kSaveRs485Length = 3;
inline constexpr std::size_t kSaveOthersLength = 3;
inline constexpr std::size_t kResetMinMaxLength = 1;
inline constexpr std::size_t kFactoryLength = 1;

// Positions of the fields in the command frames (the code is at 0). The program writes them,
// the indicator reads them.
namespace field {
inline constexpr std::size_t kPkP1 = 1, kPkP2 = 5, kPkP3H = 9, kPkMode = 13;
inline constexpr std::size_t kMeasInputMode = 1, kMeasFilter = 2, kMeasDecimals = 3;
inline constexpr std::size_t kMeasULo = 4, kMeasUHi = 8, kMeasPLo = 12, kMeasPHi = 16;
inline constexpr std::size_t kRs485Baud = 1, kRs485Address = 2;
inline constexpr std::size_t kOthersBeep = 1, kOthersBrightness = 2;
}  // namespace field

// Every output report starts with this report ID.
inline constexpr std::uint8_t kOutputReportId = 0x01;
// Size of the one command buffer; a frame is at most kCommandFrameSize - 1 bytes.
inline constexpr std::size_t kCommandFrameSize = 256;
// The longest HID report a device can declare, report-ID byte included (the Linux HID core
// refuses descriptors with longer ones). Longer output report lengths are not believed.
inline constexpr std::size_t kMaxReportLength = 16384;

// The indicator's product string: the only thing that identifies it.
inline constexpr const char* kIndicatorProductName = "KL709-R";

// Data lengths (code byte included) the decoders need.
inline constexpr std::size_t kConfigReportLength = 38;
inline constexpr std::size_t kMeasurementReportLength = 22;

}  // namespace kl::device
