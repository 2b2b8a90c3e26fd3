#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

// The chord of one step: note values in semitones from middle C, the root first.
//
// The window thread owns the list and is the only thread that changes it; the thread that plays
// the steps reads it. Every change builds a new list and publishes it with one pointer swap, then
// waits until no reader is still copying the old one before it frees it. A reader only counts
// itself in, copies and counts itself out: it never waits, never sees a list being changed and
// always gets a whole chord, the one before or the one after a change. Reads on the window
// thread need no guard: no other thread writes.
class NoteList {
public:
    NoteList() : NoteList(std::vector<std::int32_t>{}) {}
    NoteList(std::initializer_list<std::int32_t> values)
        : NoteList(std::vector<std::int32_t>(values)) {}
    explicit NoteList(std::vector<std::int32_t> values)
        : list_(new std::vector<std::int32_t>(std::move(values))) {}
    NoteList(const NoteList& other) : NoteList(other.values()) {}
    NoteList& operator=(const NoteList& other);
    ~NoteList() { delete list_.load(std::memory_order_relaxed); }

    // Window thread.
    std::size_t size() const { return values().size(); }
    bool empty() const { return values().empty(); }
    std::int32_t operator[](std::size_t i) const { return values()[i]; }
    const std::vector<std::int32_t>& values() const {
        return *list_.load(std::memory_order_relaxed);
    }
    auto begin() const { return values().begin(); }
    auto end() const { return values().end(); }

    void assign(std::vector<std::int32_t> values);
    void push_back(std::int32_t value);
    void resize(std::size_t count);
    void clear() { assign({}); }
    // Stores one value; i must be below size().
    void set(std::size_t i, std::int32_t value);
    // Adds d to every value, wrapping at 32 bits as the stored values do.
    void transposeAll(std::int64_t d);

    // Any thread. Copies up to out.size() values and returns how many the list holds.
    std::size_t copyTo(std::span<std::int32_t> out) const;

    bool operator==(const NoteList& other) const { return values() == other.values(); }

private:
    void publish(std::vector<std::int32_t> next);

    std::atomic<std::vector<std::int32_t>*> list_;
    mutable std::atomic<int> readers_{0};
};
