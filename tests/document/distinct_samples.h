#pragma once

#include <cstdint>

#include "model/setup_doc.h"

// A sample told apart from every other by its id in each field (0..63), with a two-note chord,
// all within the ranges of the panel's controls.
inline CSample distinctSample(int id) {
    CSample s;
    s.on = static_cast<std::uint16_t>(id % 2);
    s.notes.assign({id - 30, id - 26});
    s.program = static_cast<std::int16_t>(id);
    s.velocity = static_cast<std::int16_t>(64 + id);
    s.pan = static_cast<std::int16_t>(127 - id);
    s.duration = static_cast<std::int16_t>(id % 18);
    return s;
}

// Fills the measure with distinctSample(first), distinctSample(first + 1), ...
inline void fillDistinct(CMeasure& measure, int first) {
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        measure.samples[i] = distinctSample(first + i);
    }
}
