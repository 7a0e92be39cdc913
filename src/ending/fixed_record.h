#pragma once
// A fixed record of what a program made at a path (an open port's lock file,
// a planted file), kept where a signal handler or an exit handler can let it
// go when no destructor will run. Plain storage, so that nothing has to be
// allocated or destroyed at the end.
//
// A slot goes free -> making (its path published before anything is made
// there) -> made (its data published) -> ending (the owner lets it go the
// ordinary way) -> free. A releaser claims a slot (compare-and-swap) before
// it reads it, and frees it when done; the owner never frees, and so never
// reuses, a slot that is claimed.

#include <limits.h>

#include <atomic>
#include <cstring>
#include <string_view>

#include "ending/let_go.h"
#include "ending/signals.h"

namespace km52t {

enum class SlotStage : int { Making = 2, Made = 3, Ending = 4 };

template <typename Data, int N>
class FixedRecord {
 public:
  static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the states");

  // What a releaser waits for, besides another releaser, before it claims.
  enum Waits : unsigned { kWaitNone = 0, kWaitMaking = 1, kWaitEnding = 2 };

  // Publishes path in a free slot: its index, or -1 when the path is too long
  // or every slot is taken.
  int take(std::string_view path) {
    if (path.size() >= PATH_MAX) return -1;
    // No handler runs on this thread while the slot is being written.
    const EndingSignalsHeldOff heldOff;
    for (int i = 0; i < N; ++i) {
      Slot& slot = slots_[i];
      int expected = kFree;
      if (!slot.state.compare_exchange_strong(expected, kWriting)) continue;
      StopIfEnding();
      std::memcpy(slot.path, path.data(), path.size());
      slot.path[path.size()] = '\0';
      slot.state.store(kMaking, std::memory_order_release);
      return i;
    }
    return -1;
  }

  // The thing at slot i is made: fill(Data&) publishes what a releaser needs
  // of it. False when a releaser claimed the slot meanwhile.
  template <typename Fill>
  bool made(int i, Fill fill) {
    if (!valid(i)) return false;
    fill(slots_[i].data);
    int expected = kMaking;
    return slots_[i].state.compare_exchange_strong(expected, kMade, std::memory_order_release);
  }

  // The owner begins to let slot i go; while a releaser holds it, it waits,
  // so that nothing the releaser uses is undone under it. False when the slot
  // was not made.
  bool ending(int i) {
    if (!valid(i)) return false;
    int state = slots_[i].state.load(std::memory_order_acquire);
    if (state == kClaimed) state = AwaitChangeFrom(slots_[i].state, kClaimed);
    return state == kMade &&
           slots_[i].state.compare_exchange_strong(state, kEnding, std::memory_order_acq_rel);
  }

  // The owner is done with slot i: it is free again, unless a releaser holds
  // it, which frees it when done.
  void free(int i) {
    if (!valid(i)) return;
    int state = slots_[i].state.load(std::memory_order_relaxed);
    while (state == kMaking || state == kMade || state == kEnding) {
      if (slots_[i].state.compare_exchange_weak(state, kFree, std::memory_order_release)) return;
    }
  }

  // Begins the program's ending, after which nothing more is recorded, then
  // claims each slot that is making, made or ending and lets it go with
  // act(SlotStage, const char* path, const Data&), which gives false to keep
  // the slot as it was, for a later call. A slot another releaser holds, or
  // whose path is being written, is waited for; so is one in a stage that
  // waits names, and it is taken as it is when that stage does not end in
  // time. Async-signal-safe when act is.
  template <typename Act>
  void release(unsigned waits, Act act) {
    BeginEnding();
    for (Slot& slot : slots_) {
      int state = slot.state.load();
      bool waited = false;
      for (;;) {
        const bool wait = state == kClaimed || state == kWriting ||
                          (!waited && ((state == kMaking && (waits & kWaitMaking)) ||
                                       (state == kEnding && (waits & kWaitEnding))));
        if (wait) {
          const int now = AwaitChangeFrom(slot.state, state);
          if (now == state && (state == kClaimed || state == kWriting)) break;  // stuck: leave it
          waited = now == state;
          state = now;
          continue;
        }
        if (state != kMaking && state != kMade && state != kEnding) break;
        if (!slot.state.compare_exchange_weak(state, kClaimed, std::memory_order_acquire)) continue;
        const bool done = act(static_cast<SlotStage>(state), slot.path, slot.data);
        slot.state.store(done ? kFree : state, std::memory_order_release);
        break;
      }
    }
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kWriting = 1;  // the owner copies the path: nothing made yet
  static constexpr int kMaking = static_cast<int>(SlotStage::Making);
  static constexpr int kMade = static_cast<int>(SlotStage::Made);
  static constexpr int kEnding = static_cast<int>(SlotStage::Ending);
  static constexpr int kClaimed = 5;

  struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
    Data data{};
  };

  static bool valid(int i) { return i >= 0 && i < N; }

  Slot slots_[N];
};

}  // namespace km52t
