#pragma once
// A MODBUS RTU slave built on libmodbus, serving holding registers on a
// serial device path in a thread of its own until destroyed.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace km52t::test {

class ModbusSlave {
 public:
  // Opens path at 9600 baud, 8N1, as slave `address` with the holding
  // registers 0.. set to `registers`. error() says why when it did not start.
  ModbusSlave(const std::string& path, int address, const std::vector<std::uint16_t>& registers);
  ~ModbusSlave();
  ModbusSlave(const ModbusSlave&) = delete;
  ModbusSlave& operator=(const ModbusSlave&) = delete;

  bool serving() const { return thread_.joinable(); }
  const std::string& error() const { return error_; }
  // Requests addressed to this slave that it answered.
  int answered() const { return answered_; }
  // The holding registers as they stand now (a master's writes included).
  std::vector<std::uint16_t> registers() const;

 private:
  void run();

  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_ = nullptr;
  mutable std::mutex mapMutex_;  // the registers, between the slave's thread and a test
  std::string error_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

}  // namespace km52t::test
