#include "note_list.h"

#include <algorithm>
#include <thread>

NoteList& NoteList::operator=(const NoteList& other) {
    if (this != &other) {
        assign(other.values());
    }
    return *this;
}

void NoteList::publish(std::vector<std::int32_t> next) {
    auto* fresh = new std::vector<std::int32_t>(std::move(next));
    // Swap first, count the readers second (both sequentially consistent): a reader that counted
    // itself in before the swap may still hold the old list, one that comes later takes the new.
    std::unique_ptr<std::vector<std::int32_t>> old(list_.exchange(fresh));
    while (readers_.load() != 0) {
        std::this_thread::yield();  // a copy of at most a few hundred values
    }
}

void NoteList::assign(std::vector<std::int32_t> values) {
    publish(std::move(values));
}

void NoteList::push_back(std::int32_t value) {
    std::vector<std::int32_t> next;
    next.reserve(size() + 1);
    next = values();
    next.push_back(value);
    publish(std::move(next));
}

void NoteList::resize(std::size_t count) {
    std::vector<std::int32_t> next(values().begin(),
                                   values().begin() + static_cast<long>(std::min(count, size())));
    next.resize(count, 0);
    publish(std::move(next));
}

void NoteList::set(std::size_t i, std::int32_t value) {
    std::vector<std::int32_t> next = values();
    next[i] = value;
    publish(std::move(next));
}

void NoteList::transposeAll(std::int64_t d) {
    std::vector<std::int32_t> next = values();
    for (auto& v : next) {
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) +
                                      static_cast<std::uint64_t>(d));
    }
    publish(std::move(next));
}

std::size_t NoteList::copyTo(std::span<std::int32_t> out) const {
    readers_.fetch_add(1);
    const std::vector<std::int32_t>& list = *list_.load();
    std::copy_n(list.begin(), std::min(out.size(), list.size()), out.begin());
    const std::size_t size = list.size();
    readers_.fetch_sub(1, std::memory_order_release);
    return size;
}
