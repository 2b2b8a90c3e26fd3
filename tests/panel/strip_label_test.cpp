/*
 * Checks CStripLabel on a TestHost: it fills its rectangle with its back colour and centres its
 * number in its fore colour, a label created later paints over an older control, Draw leaves the
 * device context's font as it found it and afterwards the dc reports the label's rectangle as no
 * longer visible, and PlayingLightColors picks label colours from a scheme.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>

#include "controls/color_scheme.h"
#include "panel/strip_label.h"
#include "test_host.h"

using platform::Rgb;

namespace {

constexpr Color ink = Rgb(250, 250, 250);
constexpr Color paper = Rgb(0, 0, 160);

// Where the label of a strip at (0, 0) stands.
constexpr Rect labelRect{12, 2, 35, 18};

// Bounds are inclusive; the starting values are replaced by the first non-paper pixel found.
// exactInk counts only pixels that are exactly ink, while other non-paper pixels, such as blended
// edges, still widen the box.
struct InkBox {
    int left = 1000, top = 1000, right = -1, bottom = -1;  // inclusive
    int exactInk = 0;
};

InkBox FindInk(const QImage& picture, const Rect& r) {
    InkBox box;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const Color c = ColorAt(picture, x, y);
            if (c == paper) {
                continue;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            box.exactInk += c == ink ? 1 : 0;
        }
    }
    return box;
}

}  // namespace

TEST(StripLabel, PaintsItsBackgroundAndItsNumberCentred) {
    for (const char* number : {"1", "8", "16"}) {
        TestHost host;
        CStripLabel label;
        label.Create(10000, number, labelRect, &host);
        label.SetColors(ink, paper);
        const QImage picture = host.Picture();

        EXPECT_EQ(ColorAt(picture, labelRect.left, labelRect.top), paper) << number;
        EXPECT_EQ(ColorAt(picture, labelRect.right - 1, labelRect.bottom - 1), paper) << number;
        // Right and bottom are exclusive, so this pixel lies just outside the label.
        EXPECT_EQ(ColorAt(picture, labelRect.right, labelRect.bottom), TestHost::background);

        const InkBox box = FindInk(picture, labelRect);
        ASSERT_GT(box.exactInk, 0) << number;
        const int leftGap = box.left - labelRect.left;
        const int rightGap = labelRect.right - 1 - box.right;
        const int topGap = box.top - labelRect.top;
        const int bottomGap = labelRect.bottom - 1 - box.bottom;
        // Gaps on either side may differ by at most one pixel across and two pixels down.
        EXPECT_LE(std::abs(leftGap - rightGap), 1) << number;
        EXPECT_LE(std::abs(topGap - bottomGap), 2) << number;
    }
}

TEST(StripLabel, CoversOlderControlsAndLeavesTheFontAsItFoundIt) {
    TestHost host;
    MWnd older;
    older.Create(1, "", 0, 0, 60, 30, &host);
    older.SetColors(Rgb(0, 200, 0), Rgb(0, 200, 0));
    CStripLabel label;
    label.Create(10000, "7", labelRect, &host);
    label.SetColors(ink, paper);
    EXPECT_EQ(host.At(labelRect.left, labelRect.top), paper);
    // The pixel just left of the label keeps the older control's green.
    EXPECT_EQ(host.At(labelRect.left - 1, labelRect.top), Rgb(0, 200, 0));

    QImage image(60, 30, QImage::Format_RGB32);
    QPainter painter(&image);
    platform::DeviceContext dc(painter, QRegion(0, 0, 60, 30));
    const QFont before = dc.GetFont();
    label.Draw(dc);
    EXPECT_EQ(dc.GetFont(), before);
    // After Draw the dc reports the label's rectangle as not visible.
    EXPECT_FALSE(dc.RectVisible(labelRect));
}

TEST(StripLabel, PlayingLightColours) {
    ColorScheme scheme;
    scheme.SetBase(Rgb(40, 90, 160));
    EXPECT_EQ(PlayingLightColors(scheme, true), (LabelColors{scheme.face, scheme.baseLighter}));
    EXPECT_EQ(PlayingLightColors(scheme, false), (LabelColors{scheme.baseLight, scheme.baseColor}));
}
