/*
 * Draws a column's label and chooses its colours for the playing light.
 */
#include "panel/strip_label.h"

#include <QFont>

#include "platform/gui/font.h"

void CStripLabel::Draw(DeviceContext& dc) {
    if (!visible || !dc.RectVisible(rect)) {
        return;
    }
    // The context's font is put back afterwards, so later drawing keeps its own.
    const QFont previous = dc.GetFont();
    dc.SelectFont(platform::pointFont(faceName, pointSize));
    dc.FillRect(rect, backColor);
    dc.SetTextColor(foreColor);
    dc.DrawText(text, rect, horizontalAlign | verticalAlign | platform::DT_SINGLELINE);
    dc.SelectFont(previous);
    // Excluding the rectangle keeps later painting off the finished label.
    dc.ExcludeClipRect(rect);
}

LabelColors PlayingLightColors(const ColorScheme& scheme, bool on) {
    if (on) {
        return {scheme.face, scheme.baseLighter};
    }
    return {scheme.baseLight, scheme.baseColor};
}
