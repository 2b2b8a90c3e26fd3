#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/panel_view.h"
#include "model/setup_doc.h"

// Sixteen columns that keep their values within the ranges of the panel's controls, the way
// the real ones do, and the keys the test holds.
class FakePanel : public PanelView {
public:
    struct Column {
        int on = 1, program = 64, velocity = 100, pan = 64, duration = 17;
        std::vector<std::int32_t> notes{0};
    };
    std::array<Column, samplesPerMeasureMax> columns{};
    std::vector<std::string> statusTexts;
    bool shift = false;
    bool alt = false;

    static constexpr int noteMin = -59, noteMax = 67;

    int GetAttributeValue(int c, int code) override {
        Column& col = columns[c];
        switch (code) {
            case ATTR_ON:
                return col.on;
            case ATTR_NOTE:
                return col.notes.front();
            case ATTR_PROGRAM:
                return col.program;
            case ATTR_VELOCITY:
                return col.velocity;
            case ATTR_PAN:
                return col.pan;
            case ATTR_DURATION:
                return col.duration;
            default:
                return 0;
        }
    }
    void SetAttributeValue(int c, int code, int v) override {
        Column& col = columns[c];
        switch (code) {
            case ATTR_ON:
                col.on = v != 0 ? 1 : 0;
                break;
            case ATTR_NOTE:
                SetRoot(c, v);
                break;
            case ATTR_PROGRAM:
                col.program = std::clamp(v, -1, 127);
                break;
            case ATTR_VELOCITY:
                col.velocity = std::clamp(v, 0, 127);
                break;
            case ATTR_PAN:
                col.pan = std::clamp(v, 0, 127);
                break;
            case ATTR_DURATION:
                col.duration = std::clamp(v, 0, 17);
                break;
            default:
                break;
        }
    }
    std::vector<std::int32_t> GetNotes(int c) override { return columns[c].notes; }
    void SetNotes(int c, const std::vector<std::int32_t>& notes) override {
        columns[c].notes = notes;
    }
    void SetRoot(int c, int v) override {
        auto& notes = columns[c].notes;
        const int d = v - notes.front();
        for (auto& n : notes) {
            n = std::clamp(n + d, noteMin, noteMax);
        }
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    bool IsShiftDown() const override { return shift; }
    bool IsAltDown() const override { return alt; }
};
