#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/mwnd.h"
#include "panel/measure_button.h"

// The colours SetButtonColors gives every measure button.
struct MeasureButtonColors {
    Color fore;  // up look, the edited measure at rest
    Color back;
    Color pressedFore;  // down look, every other measure
    Color pressedBack;
    PlayingColors playing;  // both looks of the measure being played
};

// The column of measure buttons: the button in state 0 is the measure being edited, and one
// button may be marked as the measure being played. A click on a button flips it like any
// toggle; whoever handles the click then calls SelectFromId, which settles the states again.
//
// The selector itself is an invisible control spanning its buttons: it takes no mouse events
// and paints nothing.
class CMeasureSelector : public MWnd {
public:
    CMeasureSelector() = default;
    ~CMeasureSelector() override = default;

    using MWnd::Create;
    // Buttons n = 1..count get the ids id + n, the cursor "GENCUR" and the bitmaps text + n +
    // "UP" and text + n + "DN" (text + "UP" and text + "DN" for all with sharedBitmaps). They
    // stand in one column at x, button 1 at the bottom (y + 144) and each next one 20 pixels
    // higher. Ends with measure 1 edited, none playing, and the buttons shown.
    void Create(int id, const std::string& text, int x, int y, HostWindow* host, int count,
                bool sharedBitmaps);

    // Button m goes to state 0 and the previously edited one back to 1. An index without a
    // button is stored all the same and leaves no button in state 0.
    void SelectEditMeasure(int m);
    // SelectEditMeasure for the button with that control id.
    void SelectFromId(int controlId);
    int GetEditMeasure() const { return editIndex; }

    // Marks button m as playing and unmarks the previous one; -1 marks none.
    void SetPlayingMeasure(int m);
    int GetPlayingMeasure() const { return playIndex; }

    // The rectangle of button m in the host. For an index without a button the rectangle is
    // empty (all zero): there is nothing to place anything beside, and a caller can tell by
    // Rect::IsEmpty instead of reading past the buttons.
    Rect ButtonRect(int m) const;
    // Null for an index without a button.
    const CMeasureButton* Button(int m) const;
    int GetCount() const { return count; }

    // The selector's own colour is never seen, as it is never drawn.
    void SetButtonColors(const MeasureButtonColors& colors, Color selectorColor);

    // The selector itself only while it is not kept hidden, then every button.
    void Show() override;
    // The selector itself, then every button.
    void Hide() override;

private:
    bool HasButton(int m) const { return m >= 0 && m < count; }

    std::vector<std::unique_ptr<CMeasureButton>> buttons;
    std::int32_t count = 0;
    std::int32_t editIndex = -1;
    std::int32_t playIndex = -1;
    std::uint8_t bodyHidden = 0;
    std::uint8_t sharedBitmaps = 0;
};
