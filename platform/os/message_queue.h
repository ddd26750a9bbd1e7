// A window message queue of fixed room: a ring of slots taken in the order the messages came. A
// message that finds the queue full is refused, as the system refuses a post to a full queue, so
// that keys held while the game removes one message a frame never make it allocate.
#pragma once
#include <cstddef>

#include "platform/os/backend.h"

namespace plat {

// Room of a message queue: the game removes one message a frame, so this is several seconds of
// key and focus messages.
constexpr size_t MESSAGEQUEUE_SLOTS = 256;

class MessageQueue {
  public:
    // False, and the message dropped, when the queue is full.
    bool Post(const WindowMessage& msg) {
        if (count_ == MESSAGEQUEUE_SLOTS) return false;
        slots_[(first_ + count_) % MESSAGEQUEUE_SLOTS] = msg;
        ++count_;
        return true;
    }
    // Takes the oldest message; false when the queue is empty.
    bool Take(WindowMessage& msg) {
        if (count_ == 0) return false;
        msg = slots_[first_];
        first_ = (first_ + 1) % MESSAGEQUEUE_SLOTS;
        --count_;
        return true;
    }
    bool Empty() const { return count_ == 0; }
    size_t Count() const { return count_; }
    void Clear() { first_ = count_ = 0; }

  private:
    WindowMessage slots_[MESSAGEQUEUE_SLOTS];
    size_t first_ = 0, count_ = 0;
};

} // namespace plat
