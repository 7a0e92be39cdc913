// MODBUS RTU, functions 03 and 16, as both models answer them; any other
// function gets exception 01.

#include "link/crc16.h"
#include "sim/lib/module.h"
#include "sim/lib/outcome.h"

namespace sim {

namespace {

constexpr std::uint8_t kFnRead = 0x03;
constexpr std::uint8_t kFnWrite = 0x10;
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalDataAddress = 0x02;
constexpr std::uint8_t kIllegalDataValue = 0x03;
// Registers a write may change: address and rate, ratios, the fixed word,
// auto-upload and the energy block.
constexpr std::uint16_t kFirstWritable = 0x0004;
constexpr std::uint16_t kLastWritable = 0x0013;

std::uint16_t U16(const km52t::Bytes& b, std::size_t i) {
  return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
}

bool CrcOk(const km52t::Bytes& req) {
  const std::size_t n = req.size() - 2;
  const km52t::CrcResult c = km52t::CrcOf(std::span(req.data(), n));
  return req[n] == c.lo && req[n + 1] == c.hi;
}

Outcome Sealed(km52t::Bytes f) {
  km52t::AppendCrc(f);
  return Outcome{std::move(f), {}, true};
}

Outcome Exception(std::uint8_t addr, std::uint8_t fn, std::uint8_t code) {
  return Sealed({addr, static_cast<std::uint8_t>(fn | 0x80), code});
}

// A value the module would not keep.
bool Refused(std::uint16_t r, std::uint16_t v) {
  switch (r) {
    case 0x0004:
      return (v >> 8) == 0 || BaudOfCode(static_cast<std::uint8_t>(v & 0xFF)) == 0;
    case 0x0005:
    case 0x0006:
      return v == 0;
    default:
      return false;
  }
}

Outcome Read(const Module& m, const km52t::Bytes& req) {
  const std::uint16_t start = U16(req, 2), count = U16(req, 4);
  if (count == 0 || count > 125 || start + count > Module::kRegisterCount)
    return Exception(m.address(), kFnRead, kIllegalDataAddress);
  km52t::Bytes f{m.address(), kFnRead, static_cast<std::uint8_t>(2 * count)};
  for (std::uint16_t r = start; r < start + count; ++r) {
    const std::uint16_t v = m.reg(r);
    f.push_back(static_cast<std::uint8_t>(v >> 8));
    f.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }
  return Sealed(std::move(f));
}

Outcome Write(const Module& m, const km52t::Bytes& req) {
  const std::uint16_t start = U16(req, 2), count = U16(req, 4);
  if (count == 0 || req[6] != 2 * count || req.size() != 9u + 2 * count)
    return Exception(m.address(), kFnWrite, kIllegalDataValue);
  if (start < kFirstWritable || start + count - 1 > kLastWritable)
    return Exception(m.address(), kFnWrite, kIllegalDataAddress);
  Changes c;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint16_t r = static_cast<std::uint16_t>(start + i);
    const std::uint16_t v = U16(req, 7 + 2 * std::size_t{i});
    if (Refused(r, v)) return Exception(m.address(), kFnWrite, kIllegalDataValue);
    c.registers.emplace_back(r, v);
  }
  // The answer echoes the request's address, function, start and count.
  Outcome out = Sealed(km52t::Bytes(req.begin(), req.begin() + 6));
  out.changes = std::move(c);
  return out;
}

}  // namespace

std::optional<Outcome> ModbusOutcome(const Module& m, const km52t::Bytes& req) {
  if (req.size() < 8 || !CrcOk(req)) return std::nullopt;
  const std::uint8_t addr = req[0], fn = req[1];
  if (addr == 0x00) {
    // The one broadcast it answers is the model query, with its own address:
    // it is meant for a single module on the line.
    if (fn == kFnRead && U16(req, 2) == 0x0000 && U16(req, 4) == 1) return Read(m, req);
    return std::nullopt;
  }
  if (addr != m.address()) return std::nullopt;
  if (fn == kFnRead) return Read(m, req);
  if (fn == kFnWrite) return Write(m, req);
  // As a real slave does, rather than leaving the master to time out.
  return Exception(m.address(), fn, kIllegalFunction);
}

}  // namespace sim
