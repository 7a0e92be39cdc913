#include "support/modbus_slave.h"

#include <modbus.h>

#include <cerrno>

namespace km52t::test {

ModbusSlave::ModbusSlave(const std::string& path, int address,
                         const std::vector<std::uint16_t>& registers) {
  ctx_ = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1);
  if (ctx_ == nullptr) {
    error_ = "modbus_new_rtu: " + std::string(modbus_strerror(errno));
    return;
  }
  map_ = modbus_mapping_new(0, 0, static_cast<int>(registers.size()), 0);
  if (map_ == nullptr || modbus_set_slave(ctx_, address) != 0 || modbus_connect(ctx_) != 0) {
    error_ = path + ": " + modbus_strerror(errno);
    return;
  }
  for (std::size_t i = 0; i < registers.size(); ++i) map_->tab_registers[i] = registers[i];
  // The wait for a request ends now and then, so that the thread sees the stop.
  modbus_set_indication_timeout(ctx_, 0, 100'000);
  thread_ = std::thread([this] { run(); });
}

ModbusSlave::~ModbusSlave() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (map_ != nullptr) modbus_mapping_free(map_);
  if (ctx_ != nullptr) {
    modbus_close(ctx_);
    modbus_free(ctx_);
  }
}

void ModbusSlave::run() {
  std::uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
  while (!stop_) {
    // 0: a request for another slave, ignored; -1: a time-out or a bad frame.
    const int n = modbus_receive(ctx_, request);
    if (n > 0) {
      const std::lock_guard<std::mutex> hold(mapMutex_);
      if (modbus_reply(ctx_, request, n, map_) > 0) ++answered_;
    }
    // The line itself is gone: nothing more will come.
    if (n < 0 && (errno == EBADF || errno == EIO || errno == ECONNRESET)) return;
  }
}

std::vector<std::uint16_t> ModbusSlave::registers() const {
  const std::lock_guard<std::mutex> hold(mapMutex_);
  if (map_ == nullptr) return {};
  return std::vector<std::uint16_t>(map_->tab_registers, map_->tab_registers + map_->nb_registers);
}

}  // namespace km52t::test
