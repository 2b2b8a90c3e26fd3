/*
 * Paints one measure-selector toggle in its normal, pressed or playing colours, and repaints it
 * when its playing flag or its playing colours change.
 */
#include "panel/measure_button.h"

namespace {

PlayingColors SystemPlayingColors() {
    const Color fore = platform::sysColor(platform::COLOR_BTNFACE);
    const Color back = platform::sysColor(platform::COLOR_HIGHLIGHT);
    return {fore, back, fore, back};
}

}  // namespace

CMeasureButton::CMeasureButton() : playingColors(SystemPlayingColors()) {}

void CMeasureButton::Draw(DeviceContext& dc) {
    if (!visible || !dc.RectVisible(rect)) {
        return;
    }
    const bool down = (pressed && state == 0) || (!pressed && state == 1);
    Color fore = down ? pressedForeColor : foreColor;
    Color back = down ? pressedBackColor : backColor;
    if (playing) {
        fore = down ? playingColors.downFore : playingColors.upFore;
        back = down ? playingColors.downBack : playingColors.upBack;
    }
    const BitmapResource& look = down ? downBitmap : upBitmap;
    look.Draw(dc, fore, back, rect.left, rect.top);
    // Later painting in this context then leaves the button's area untouched.
    dc.ExcludeClipRect(rect);
}

// Show runs even while hidden; Draw then returns at once.
void CMeasureButton::SetPlaying(bool on) {
    playing = on ? 1 : 0;
    Show();
}

void CMeasureButton::SetPlayingColors(const PlayingColors& colors) {
    playingColors = colors;
    if (visible) {
        Show();
    }
}
