#pragma once

#include "model/setup_doc.h"

// The measure the clipboard tests copy: every field different from sample to sample, a chord
// {0, 4, 7} in sample 3 and an empty chord in sample 9.
inline CMeasure clipboardTestMeasure() {
    CMeasure m;
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        CSample& s = m.samples[static_cast<std::size_t>(i)];
        s.on = static_cast<std::uint16_t>(i % 2);
        s.notes.assign({i - 8});
        s.program = static_cast<std::int16_t>(i == 5 ? -1 : i * 7);
        s.velocity = static_cast<std::int16_t>(100 + i);
        s.pan = static_cast<std::int16_t>(i * 8);
        s.duration = static_cast<std::int16_t>(i);
    }
    m.samples[3].notes.assign({0, 4, 7});
    m.samples[9].notes.assign({});
    return m;
}
