#pragma once

#include <cstdint>

#include "controls/mtoggle_button.h"

// The four colours a measure button takes while its measure is playing: one pair for each of
// its two looks.
struct PlayingColors {
    Color upFore;
    Color upBack;
    Color downFore;
    Color downBack;
    bool operator==(const PlayingColors&) const = default;
};

// One button of the measure selector: a toggle whose state 0 marks the edited measure, and
// which shows the measure being played in colours of its own.
class CMeasureButton : public MToggleButton {
public:
    // Until SetPlayingColors: the system's button face on its highlight for both looks.
    CMeasureButton();
    ~CMeasureButton() override = default;

    // The down look when (pressed and state 0) or (not pressed and state 1), so the edited
    // measure's button (state 0) shows its up bitmap at rest and every other button its down
    // bitmap. Playing, either look takes its playing colours; otherwise the up look takes the
    // normal colours and the down look the pressed ones.
    void Draw(DeviceContext& dc) override;

    // Repaints the button (Show), like SetState.
    void SetPlaying(bool on);
    bool IsPlaying() const { return playing != 0; }
    // Repaints a visible button.
    void SetPlayingColors(const PlayingColors& colors);
    const PlayingColors& GetPlayingColors() const { return playingColors; }

private:
    std::uint8_t playing = 0;
    PlayingColors playingColors;
};
