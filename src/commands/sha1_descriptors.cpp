// The sha1 descriptor table.
#include "commands/sha1_descriptors.h"

#include <new>

namespace quenlet::commands::sha1 {

DescriptorTable::DescriptorTable() {
    slots_.emplace_back();
    slots_.front().count = 0;
}

DescriptorTable& DescriptorTable::Instance() {
    // Created on first use and kept until the process ends.
    static DescriptorTable* table = new DescriptorTable();
    return *table;
}

std::optional<int> DescriptorTable::Acquire() {
    std::lock_guard lock(mutex_);
    std::size_t number = 1;
    while (number < slots_.size() && slots_[number].count != -1) ++number;
    // Reaching the end means no slot is free, so one is appended at index `number`, which becomes
    // the new slot's number.
    if (number == slots_.size()) {
        // Stops before a slot number could exceed what the int result can hold.
        if (number > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
        try {
            slots_.emplace_back();
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    Slot& slot = slots_[number];
    // A reused slot gets a fresh count and a freshly initialised context, so nothing carries over
    // from its previous use.
    slot.count = 0;
    Init(slot.context);
    return static_cast<int>(number);
}

DescriptorTable::Slot* DescriptorTable::Find(int number) {
    std::lock_guard lock(mutex_);
    if (number < 1 || static_cast<std::size_t>(number) >= slots_.size()) return nullptr;
    Slot& slot = slots_[static_cast<std::size_t>(number)];
    return slot.count == -1 ? nullptr : &slot;
}

void DescriptorTable::Release(int number) {
    std::lock_guard lock(mutex_);
    if (number >= 1 && static_cast<std::size_t>(number) < slots_.size()) {
        // Marks the slot free for the next Acquire without removing it, so the deque keeps its
        // size.
        slots_[static_cast<std::size_t>(number)].count = -1;
    }
}

}  // namespace quenlet::commands::sha1
