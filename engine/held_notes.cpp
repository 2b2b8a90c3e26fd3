#include "held_notes.h"

#include <thread>

void CHeldNoteList::add(std::int32_t note, std::int32_t steps) {
    for (CHeldNote& r : records_) {
        if (r.note == note) {
            r.remaining = steps;
            return;
        }
    }
    if (records_.size() == kMostNotes) {
        return;  // only reachable with a note outside the 127 a key can be
    }
    CHeldNote r;
    r.note = note;
    r.remaining = steps;
    records_.push_back(r);
}

std::string CHeldNoteList::text() const {
    std::string out;
    for (const CHeldNote& r : records_) {
        out += std::to_string(r.note) + ":" + std::to_string(r.remaining) + "  ";
    }
    return out;
}

void HeldNotesSnapshot::publish(const CHeldNoteList& notes) {
    // The odd count goes first: an acquiring read-modify-write keeps the stores below it.
    const std::uint32_t begun = sequence_.fetch_add(1, std::memory_order_acq_rel) + 1;
    const std::size_t count = notes.size();
    for (std::size_t i = 0; i < count; ++i) {
        values_[2 * i].store(notes[i].note, std::memory_order_relaxed);
        values_[2 * i + 1].store(notes[i].remaining, std::memory_order_relaxed);
    }
    count_.store(static_cast<std::uint32_t>(count), std::memory_order_relaxed);
    sequence_.store(begun + 1, std::memory_order_release);
}

std::string HeldNotesSnapshot::text() const {
    std::array<std::int32_t, 2 * CHeldNoteList::kMostNotes> copy{};
    std::uint32_t count = 0;
    for (;;) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before % 2 != 0) {
            std::this_thread::yield();  // a publish is under way
            continue;
        }
        count = count_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < 2 * count && i < copy.size(); ++i) {
            copy[i] = values_[i].load(std::memory_order_relaxed);
        }
        // A releasing read-modify-write keeps the loads above it (a fence would do the same,
        // but ThreadSanitizer does not follow fences).
        if (sequence_.fetch_add(0, std::memory_order_acq_rel) == before) {
            break;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += std::to_string(copy[2 * i]) + ":" + std::to_string(copy[2 * i + 1]) + "  ";
    }
    return out;
}
