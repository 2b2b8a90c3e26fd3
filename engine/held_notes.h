#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A note started by the step clock and not yet ended.
struct CHeldNote {
    std::int32_t note = 0;       // as played: key - 60, so -59..67
    std::int32_t remaining = 0;  // steps left; DURATION_HOLD: until playback stops

    virtual ~CHeldNote() = default;
};

// The held notes in the order they were started. Only the thread that plays steps changes it
// while playing; stop clears it once the steps have stopped. A note is held at most once and
// there are 127 of them, so the list never grows past the room it is made with and a step never
// allocates.
class CHeldNoteList {
public:
    static constexpr std::size_t kMostNotes = 128;

    CHeldNoteList() { records_.reserve(kMostNotes); }

    // A note already held gets the new count; otherwise it is appended.
    void add(std::int32_t note, std::int32_t steps);
    void removeAt(std::size_t i) { records_.erase(records_.begin() + static_cast<long>(i)); }
    void clear() { records_.clear(); }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    CHeldNote& operator[](std::size_t i) { return records_[i]; }
    const CHeldNote& operator[](std::size_t i) const { return records_[i]; }

    // "note:remaining  " for every record, as the status field shows it.
    std::string text() const;

private:
    std::vector<CHeldNote> records_;
};

// The held notes as the last step left them, for the window thread to show: the thread that
// plays steps publishes them into fixed room, the window thread takes a whole copy and formats
// it. Publishing never waits; taking a copy retries while a publish is under way (a sequence
// count that is odd while one is).
class HeldNotesSnapshot {
public:
    // One thread at a time.
    void publish(const CHeldNoteList& notes);
    // Any other thread: "note:remaining  " for every note, as CHeldNoteList::text().
    std::string text() const;

private:
    // The reader checks it with a read-modify-write, hence mutable.
    mutable std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::uint32_t> count_{0};
    std::array<std::atomic<std::int32_t>, 2 * CHeldNoteList::kMostNotes> values_{};
};
