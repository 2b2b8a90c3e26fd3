#pragma once

#include <string>

#include "controls/color_scheme.h"
#include "controls/mwnd.h"

// The number over a sample column: its text on one line, centred both ways in its own font,
// over its background colour. It takes no mouse events.
class CStripLabel : public MWnd {
public:
    CStripLabel() = default;
    ~CStripLabel() override = default;

    void Draw(DeviceContext& dc) override;

    const std::string& GetFaceName() const { return faceName; }
    int GetPointSize() const { return pointSize; }

private:
    std::string faceName = "System";
    int pointSize = 90;  // tenths of a point
    unsigned horizontalAlign = platform::DT_CENTER;
    unsigned verticalAlign = platform::DT_VCENTER;
};

// The label's colours (foreground, background) with the playing light on or off: lit, the
// column just played shows `face` on `baseLighter`; unlit, `baseLight` on `baseColor`.
struct LabelColors {
    Color fore;
    Color back;
    bool operator==(const LabelColors&) const = default;
};
LabelColors PlayingLightColors(const ColorScheme& scheme, bool on);
