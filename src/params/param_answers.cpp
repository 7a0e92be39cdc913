/*
 * Reads the parameter windows' answers out of the receive buffer. Each reader first checks through
 * Holds that the frame reaches its last byte, then runs the protocol's check, and only then
 * extracts fields. Energy and ClearConfirmed dispatch on the protocol number.
 */
#include "params/param_answers.h"

#include "link/ascii_frames.h"
#include "link/ascii_numbers.h"
#include "link/hex_frames.h"

namespace km52t::params {
namespace {

// Bytes a frame must hold for a reader whose last position is `last`.
bool Holds(std::size_t len, std::size_t last) {
  // `last` is an index, so last 14 needs at least 15 bytes.
  return len > last;
}

}  // namespace

std::optional<modbus::ParamsAnswer> ModbusParams(Model m, const RxBuffer& b, std::size_t len) {
  // 14 and 22 are the last indices of the 15- and 23-byte frames.
  if (!Holds(len, m == Model::T6512K ? 14 : 22)) return std::nullopt;
  if (modbus::CheckReadParams(m, b) != Check::Ok) return std::nullopt;
  return modbus::ReadParamsFields(m, b);
}

bool ModbusWriteConfirmed(const RxBuffer& b, std::size_t len) {
  return Holds(len, 7) && modbus::CheckWriteParams(b) == Check::Ok;
}

std::optional<std::uint8_t> HexShortField(const RxBuffer& b, std::size_t len, std::size_t field) {
  if (!Holds(len, 5) || hexp::CheckShortAnswer(b) != Check::Ok) return std::nullopt;
  return b[field];
}

std::optional<std::uint8_t> AsciiRatePair(const RxBuffer& b, std::size_t len) {
  // For example "05" at b5, b6 gives 5; "08" or "15" gives nothing.
  if (!Holds(len, 6) || b[5] != '0' || b[6] < '3' || b[6] > '7') return std::nullopt;
  return static_cast<std::uint8_t>(b[6] - '0');
}

std::optional<AsciiParamsAnswer> AsciiParams(const RxBuffer& b, std::size_t len) {
  if (!Holds(len, 6)) return std::nullopt;
  // The address is returned even when the rate pair is nothing.
  return AsciiParamsAnswer{ascii::AddressAt(b, 1), AsciiRatePair(b, len)};
}

std::optional<EnergyCounts> Energy(std::uint8_t protocol, Model m, const RxBuffer& b,
                                   std::size_t len) {
  switch (protocol) {
    case 3: {
      // The last index is 20 for the T6512K and 12 for the T6534K.
      if (!Holds(len, m == Model::T6512K ? 20 : 12)) return std::nullopt;
      if (modbus::CheckReadEnergy(m, b) != Check::Ok) return std::nullopt;
      const modbus::EnergyAnswer e = modbus::ReadEnergyFields(b);
      return EnergyCounts{static_cast<double>(e.forward), static_cast<double>(e.reverse)};
    }
    case 2:
      // The end byte b44 is not looked at.
      if (!Holds(len, 43) || hexp::CheckReadAllParams(b) != Check::Ok) return std::nullopt;
      // Forward comes from the four bytes at b35 and reverse from the four at b39.
      return EnergyCounts{static_cast<double>(modbus::U32(b, 35)),
                          static_cast<double>(modbus::U32(b, 39))};
    case 1:
      if (!Holds(len, 18) || ascii::CheckReadEnergy(b) != Check::Ok) return std::nullopt;
      // Each count is read from hex digits at b1 and b9, so a damaged frame may yield any double.
      return EnergyCounts{Hex8ToDbl(b, 1), Hex8ToDbl(b, 9)};
    default:
      return std::nullopt;
  }
}

bool ClearConfirmed(std::uint8_t protocol, const RxBuffer& b, std::size_t len,
                    std::uint8_t address) {
  switch (protocol) {
    case 3:
      return Holds(len, 7) && modbus::CheckClearEnergy(b, address) == Check::Ok;
    case 2:
      return Holds(len, 8) && hexp::CheckClearEnergy(b) == Check::Ok;
    default:
      return false;
  }
}

// 10800000 is 3600 x 1000 x 3. For example, count 10800000 with K 1250 gives 1250 kWh.
double EnergyKWh(double count, double k) {
  return count * k / 10800000.0;
}

}  // namespace km52t::params
