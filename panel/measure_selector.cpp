/*
 * Builds a column of measure buttons under one invisible selector control and keeps two marks on
 * them. Create makes count buttons stacked upward from the bottom and sizes the selector to span
 * them. After that, the edited and the playing measure are each remembered as a single index, and
 * only the old and the new button are switched. Indices without a button are stored all the same,
 * so every access goes through HasButton. Show and Hide pass on to the buttons, while the selector
 * body stays hidden because Create sets bodyHidden.
 */
#include "panel/measure_selector.h"

#include <algorithm>

namespace {

constexpr int bottomButtonTop = 144;
constexpr int buttonPitch = 20;

}  // namespace

void CMeasureSelector::Create(int newId, const std::string& newText, int x, int y, HostWindow* host,
                              int newCount, bool shared) {
    MWnd::Create(newId, newText, x, y, 10, 10, host);
    Hide();
    // A negative count becomes zero, so the loop makes no buttons and HasButton rejects every
    // index.
    count = std::max(newCount, 0);
    sharedBitmaps = shared ? 1 : 0;
    bodyHidden = 1;

    buttons.clear();
    for (int n = 1; n <= count; ++n) {
        // Example: the text "LOOPSCTRL", not shared, gives button 3 the bitmaps "LOOPSCTRL3UP" and
        // "LOOPSCTRL3DN".
        const std::string stem = shared ? newText : newText + std::to_string(n);
        auto button = std::make_unique<CMeasureButton>();
        // Button n sits at y + 144 - 20 (n - 1): with y = 0, button 1 is at 144 and button 8 at 4.
        button->Create(newId + n, "", x, y + bottomButtonTop - buttonPitch * (n - 1), host,
                       stem + "UP", stem + "DN");
        button->SetCursorName("GENCUR");
        button->SetState(1);
        button->SetPlaying(false);
        buttons.push_back(std::move(button));
    }

    // The selector's rect becomes the union of all button rects; with no buttons it keeps the rect
    // it already had.
    if (!buttons.empty()) {
        Rect span = buttons.front()->GetRect();
        for (const auto& button : buttons) {
            const Rect& r = button->GetRect();
            span = Rect{std::min(span.left, r.left), std::min(span.top, r.top),
                        std::max(span.right, r.right), std::max(span.bottom, r.bottom)};
        }
        rect = span;
    }

    // The new buttons are all in state 1 here, so only button 0 changes.
    SelectEditMeasure(0);
    SetPlayingMeasure(-1);
    Show();
}

void CMeasureSelector::SelectEditMeasure(int m) {
    // The previous button is restored before the new one is pressed, so passing the current index
    // again still ends with that button in state 0.
    if (HasButton(editIndex)) {
        buttons[static_cast<std::size_t>(editIndex)]->SetState(1);
    }
    if (HasButton(m)) {
        buttons[static_cast<std::size_t>(m)]->SetState(0);
    }
    editIndex = m;
}

void CMeasureSelector::SelectFromId(int controlId) {
    // Buttons get the ids id + n for measure n - 1, so the control id id + 3 selects measure 2.
    SelectEditMeasure(controlId - id - 1);
}

void CMeasureSelector::SetPlayingMeasure(int m) {
    if (HasButton(playIndex)) {
        buttons[static_cast<std::size_t>(playIndex)]->SetPlaying(false);
    }
    if (HasButton(m)) {
        buttons[static_cast<std::size_t>(m)]->SetPlaying(true);
    }
    playIndex = m;
}

Rect CMeasureSelector::ButtonRect(int m) const {
    return HasButton(m) ? buttons[static_cast<std::size_t>(m)]->GetRect() : Rect{};
}

const CMeasureButton* CMeasureSelector::Button(int m) const {
    return HasButton(m) ? buttons[static_cast<std::size_t>(m)].get() : nullptr;
}

void CMeasureSelector::SetButtonColors(const MeasureButtonColors& colors, Color selectorColor) {
    for (const auto& button : buttons) {
        button->SetPressedColors(colors.fore, colors.back, colors.pressedFore, colors.pressedBack);
        button->SetPlayingColors(colors.playing);
    }
    SetColors(selectorColor, selectorColor);
}

void CMeasureSelector::Show() {
    if (!bodyHidden) {
        MWnd::Show();
    }
    for (const auto& button : buttons) {
        button->Show();
    }
}

void CMeasureSelector::Hide() {
    MWnd::Hide();
    for (const auto& button : buttons) {
        button->Hide();
    }
}
