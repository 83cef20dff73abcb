// The process-wide table of sha1 descriptors: numbered slots, each holding a
// running hash and the number of bytes its update calls have reported. Slot 0
// is reserved and never handed out. The table is shared by every interpreter,
// grows by one slot when no free slot is left, and never shrinks.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "commands/sha1_core.h"

namespace quenlet::commands::sha1 {

class DescriptorTable {
public:
    struct Slot {
        Context context;
        std::int64_t count = -1;  // -1: free; otherwise the bytes reported so far
    };

    // The one table of the process.
    static DescriptorTable& Instance();

    // Takes the lowest free slot from 1 upwards (growing the table when none
    // is free), initialises it and returns its number; no value when memory
    // runs out.
    std::optional<int> Acquire();
    // The slot with this number when it exists and is in use. Slots never
    // move, so the pointer stays valid for the life of the process.
    Slot* Find(int number);
    void Release(int number);

private:
    DescriptorTable();

    std::mutex mutex_;
    std::deque<Slot> slots_;
};

}  // namespace quenlet::commands::sha1
