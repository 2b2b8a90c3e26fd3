/*
 * Checks CSampleStrip, one panel column of controls, by building it on a TestHost and reading back
 * part ids, rectangles, attribute values and the host's rendered pixels. StripOnHost pairs a strip
 * with its host and, by default, switches redraw on and recolours the strip, which shows it.
 * ColoursIn and ArtworkAt compare the picture against the NOTEBMP artwork drawn in the strip's own
 * fore and back colours. The tests cover layout and ids, first values, the limits of each
 * attribute, re-reading typed text, routing part events, hiding, colouring, the playing light and
 * text style.
 */
#include "panel/sample_strip.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <string>
#include <vector>

#include "controls/control_registry.h"
#include "dial_fixture.h"
#include "platform/gui/artwork.h"

using platform::Rgb;

namespace {

using Chord = std::vector<std::int32_t>;

// Column 3 of the panel, at its place.
constexpr int column = 2;
// Every part id expected below is this base plus a fixed offset.
constexpr int base = StripId(column);
// Strips are 37 pixels wide and stand 38 apart, so for column 2 the left edge is 94 + 76 = 170.
constexpr int stripLeft = 94 + 38 * column;
constexpr int stripTop = 2;
// StripOnHost recolours with this base, and the colour tests build their expected ColorScheme from
// a base in the same way.
constexpr Color baseColour = Rgb(40, 90, 160);

// A strip built on its own 240 by 170 host; the strip spans x 170..207 and y 2..164, so it fits
// inside the host.
struct StripOnHost {
    // With redrawOn false the strip is built but not shown, and its artwork is not yet on the
    // host.
    explicit StripOnHost(bool redrawOn = true) {
        // Gives the strip id base and label "3", and places it at (stripLeft, stripTop) on the
        // host.
        strip.Create(base, "3", stripLeft, stripTop, &host);
        if (redrawOn) {
            // Redraw must be on before Recolor, because Recolor shows the strip and a strip whose
            // redraw is off stays hidden.
            strip.EnableRedraw(true);
            strip.Recolor(baseColour);
        }
    }
    // The code must name a value attribute whose control is a CValueDial (note, program, velocity,
    // pan or duration); the result is that dial's text field.
    CDialText& Text(int code) {
        return *static_cast<CValueDial*>(strip.ControlFor(code))->GetTextField();
    }
    // Left press and release at (x, y) of the host; the id that took the release.
    int Click(int x, int y) {
        // Returns the id reported by the release, or 0 when no control takes it.
        host.OnControlEvent(MouseDown, x, y, 0);
        return host.OnControlEvent(MouseUp, x, y, 0);
    }

    TestHost host{240, 170};
    CSampleStrip strip;
};

// The colours found in a rectangle of the picture.
std::set<Color> ColoursIn(const QImage& picture, const Rect& r) {
    // The rectangle is half-open: right and bottom are excluded. A set keeps each colour once, so
    // the tests compare exact palettes.
    std::set<Color> found;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            found.insert(ColorAt(picture, x, y));
        }
    }
    return found;
}

// The artwork's pixel at (x, y) of the strip, in the strip's colours.
Color ArtworkAt(const CSampleStrip& strip, int x, int y) {
    // (x, y) is from the strip's origin, which is also the artwork's pixel grid.
    const QImage art = platform::loadBitmapResource("NOTEBMP")->toImage();
    // Set bits (drawn black) take the foreground colour.
    return art.pixelColor(x, y) == QColor(Qt::black) ? strip.GetForeColor() : strip.GetBackColor();
}

}  // namespace

TEST(SampleStrip, PartsStandAtTheStripsIdPlusTheirCodeWhereTheLayoutPutsThem) {
    StripOnHost s;
    struct Case {
        const char* part;
        int id;
        Rect rect;
    };
    CSampleStrip& st = s.strip;
    // Rectangles are left, top, right, bottom from the strip's origin. Each value control's parts
    // follow one pattern of ids: up arrow +1, down arrow +2, text +3, bar +4 (note 21/22/23,
    // velocity 41/42/44).
    const std::vector<std::pair<const MWnd*, Case>> parts = {
        {&st, {"strip", base, {stripLeft, stripTop, stripLeft + 37, stripTop + 162}}},
        {&st.GetLabel(),
         {"label", base, {stripLeft + 12, stripTop + 2, stripLeft + 35, stripTop + 18}}},
        {&st.GetToggle(),
         {"toggle", base + 10, {stripLeft + 12, stripTop + 30, stripLeft + 29, stripTop + 47}}},
        {&st.GetNoteField().GetUpArrow(),
         {"note up", base + 21, {stripLeft + 1, stripTop + 63, stripLeft + 8, stripTop + 72}}},
        {&st.GetNoteField().GetDownArrow(),
         {"note down", base + 22, {stripLeft + 1, stripTop + 72, stripLeft + 8, stripTop + 81}}},
        {&st.GetProgramField().GetUpArrow(),
         {"program up", base + 31, {stripLeft + 1, stripTop + 96, stripLeft + 8, stripTop + 105}}},
        {&st.GetProgramField().GetDownArrow(),
         {"program down",
          base + 32,
          {stripLeft + 1, stripTop + 105, stripLeft + 8, stripTop + 114}}},
        {&st.GetVelocityFader().GetBar(),
         {"velocity bar",
          base + 44,
          {stripLeft + 30, stripTop + 19, stripLeft + 36, stripTop + 134}}},
        {&st.GetVelocityFader().GetUpArrow(),
         {"velocity up",
          base + 41,
          {stripLeft + 30, stripTop + 134, stripLeft + 37, stripTop + 143}}},
        {&st.GetVelocityFader().GetDownArrow(),
         {"velocity down",
          base + 42,
          {stripLeft + 30, stripTop + 143, stripLeft + 37, stripTop + 152}}},
        {&st.GetPanSlider().GetBar(),
         {"pan bar", base + 54, {stripLeft + 2, stripTop + 130, stripLeft + 29, stripTop + 137}}},
        {&st.GetDurationSlider().GetBar(),
         {"duration bar",
          base + 64,
          {stripLeft + 2, stripTop + 153, stripLeft + 29, stripTop + 160}}},
    };
    // The parts are siblings on the host, not children of the strip, so each one's parent is the
    // host.
    for (const auto& [control, c] : parts) {
        EXPECT_EQ(control->GetId(), c.id) << c.part;
        EXPECT_EQ(control->GetRect(), c.rect) << c.part;
        EXPECT_EQ(control->GetParent(), &s.host) << c.part;
    }
    EXPECT_EQ(st.GetLabel().GetText(), "3");
    // Text fields are checked through QRect(x, y, width, height): the note text starts at x 8 from
    // the strip and is 21 by 15.
    EXPECT_EQ(s.Text(ATTR_NOTE).GetId(), base + 23);
    EXPECT_EQ(s.Text(ATTR_NOTE).geometry(), QRect(stripLeft + 8, stripTop + 65, 21, 15));
    EXPECT_EQ(s.Text(ATTR_PROGRAM).GetId(), base + 33);
    EXPECT_EQ(s.Text(ATTR_PROGRAM).geometry(), QRect(stripLeft + 8, stripTop + 98, 21, 15));

    // ControlFor maps each attribute code to the control whose id is base + code.
    for (int code : {ATTR_ON, ATTR_NOTE, ATTR_PROGRAM, ATTR_VELOCITY, ATTR_PAN, ATTR_DURATION}) {
        ASSERT_NE(st.ControlFor(code), nullptr) << code;
        EXPECT_EQ(st.ControlFor(code)->GetId(), base + code);
    }
    // Codes with no control give a null control and read as 0.
    for (int code : {0, 15, 70}) {
        EXPECT_EQ(st.ControlFor(code), nullptr) << code;
        EXPECT_EQ(st.GetAttributeValue(code), 0) << code;
    }

    // Only the toggle, the arrows and the bars take the mouse; the strip, its label and its
    // value controls' bodies do not.
    EXPECT_EQ(ControlRegistry::DispatchToControls(MouseDown, stripLeft + 1, stripTop + 1, &s.host),
              0);
    EXPECT_EQ(ControlRegistry::DispatchToControls(MouseDown, stripLeft + 20, stripTop + 8, &s.host),
              0);
    // (20, 38) lies inside the toggle (12..29, 30..47), whose id is base + ATTR_ON.
    EXPECT_EQ(s.Click(stripLeft + 20, stripTop + 38), base + ATTR_ON);
}

TEST(SampleStrip, CreateGivesEveryPartItsFirstValueAndShowsOnlyWhatEachControlHas) {
    // No EnableRedraw and no Recolor, so only what Create alone does is visible.
    StripOnHost s(false);
    CSampleStrip& st = s.strip;
    EXPECT_TRUE(st.IsBuilt());
    EXPECT_EQ(st.GetAttributeValue(ATTR_ON), 1);
    // The first chord is the single note 0, shown as "0".
    EXPECT_EQ(st.GetNotes(), Chord{0});
    EXPECT_EQ(s.Text(ATTR_NOTE).GetText(), "0");
    EXPECT_EQ(st.GetAttributeValue(ATTR_PROGRAM), 64);
    EXPECT_EQ(st.GetAttributeValue(ATTR_VELOCITY), 100);
    EXPECT_EQ(st.GetAttributeValue(ATTR_PAN), 64);
    EXPECT_EQ(st.GetAttributeValue(ATTR_DURATION), 17);
    EXPECT_EQ(st.GetToggle().GetCursor(), platform::loadCursorResource("PUSHCUR"));
    EXPECT_TRUE(st.GetNoteField().IsLiveTyping());
    EXPECT_TRUE(st.GetProgramField().IsLiveTyping());

    // The parts are shown by their own Create; the strip's artwork waits until its redraw is
    // switched on and it is shown.
    EXPECT_FALSE(st.IsVisible());
    // The host pixel at the strip's corner is still the host background, so no artwork was drawn.
    EXPECT_EQ(s.host.At(stripLeft, stripTop), TestHost::background);
    EXPECT_TRUE(st.GetToggle().IsVisible());
    EXPECT_TRUE(s.Text(ATTR_NOTE).isVisible());
    EXPECT_TRUE(st.GetVelocityFader().GetUpArrow().IsVisible());
    // The velocity dial shows its arrows but never its text.
    EXPECT_FALSE(s.Text(ATTR_VELOCITY).isVisible());
    for (int code : {ATTR_PAN, ATTR_DURATION}) {
        auto& dial = *static_cast<CValueDial*>(st.ControlFor(code));
        EXPECT_FALSE(dial.GetUpArrow().IsVisible()) << code;
        EXPECT_FALSE(dial.GetDownArrow().IsVisible()) << code;
        EXPECT_FALSE(dial.GetTextField()->isVisible()) << code;
        EXPECT_TRUE(dial.GetBar().IsVisible()) << code;
    }
    // Show has no effect while redraw is off; it takes effect only after EnableRedraw(true).
    st.Show();
    EXPECT_FALSE(st.IsVisible());
    st.EnableRedraw(true);
    st.Show();
    EXPECT_TRUE(st.IsVisible());
    EXPECT_NE(s.host.At(stripLeft, stripTop), TestHost::background);

    // Before Create, the strip's own Show, Hide and EnableRedraw do nothing.
    CSampleStrip unbuilt;
    unbuilt.EnableRedraw(true);
    unbuilt.Show();
    EXPECT_FALSE(unbuilt.IsVisible());
    EXPECT_FALSE(unbuilt.IsRedrawEnabled());
    EXPECT_FALSE(unbuilt.IsBuilt());
}

TEST(SampleStrip, AttributesAreSetAndReadThroughTheirControls) {
    struct Case {
        int code;
        int v;
        int shown;
    };
    // Each case is a code, a value to set and the value read back. The read-back values show the
    // limits: on is 0 or 1 (any other value reads as 1), note -59..67, program -1..127, velocity
    // 0..127, pan 0..127, duration 0..17, and an unknown code reads as 0.
    const Case cases[] = {
        {ATTR_ON, 0, 0},        {ATTR_ON, 5, 1},
        {ATTR_ON, -1, 1},       {ATTR_NOTE, 2, 2},
        {ATTR_NOTE, 100, 67},   {ATTR_NOTE, -100, -59},
        {ATTR_PROGRAM, -1, -1}, {ATTR_PROGRAM, 200, 127},
        {ATTR_PROGRAM, -5, -1}, {ATTR_VELOCITY, 127, 127},
        {ATTR_VELOCITY, -3, 0}, {ATTR_PAN, 0, 0},
        {ATTR_PAN, 128, 127},   {ATTR_DURATION, 64, 17},
        {ATTR_DURATION, 0, 0},  {70, 5, 0},
    };
    for (const Case& c : cases) {
        StripOnHost s;
        // For ATTR_NOTE the value set and read is the chord's first note, its root.
        s.strip.SetNotes({0, 4, 7});
        s.strip.SetAttributeValue(c.code, c.v);
        EXPECT_EQ(s.strip.GetAttributeValue(c.code), c.shown) << c.code << " " << c.v;
    }

    // The chord moves as a whole, each note limited by itself.
    StripOnHost s;
    s.strip.SetNotes({0, 4, 7});
    // Moving the root from 0 to 62 adds 62 to each note: 0, 4, 7 become 62, 66, 69, and 69 is held
    // at 67.
    s.strip.SetAttributeValue(ATTR_NOTE, 62);
    EXPECT_EQ(s.strip.GetNotes(), (Chord{62, 66, 67}));
    // From {62, 66, 67} the shift is -162, giving -100, -96 and -95, each held at -59.
    s.strip.SetRoot(-100);
    EXPECT_EQ(s.strip.GetNotes(), (Chord{-59, -59, -59}));
    // The note text joins the notes with commas and no spaces.
    EXPECT_EQ(s.Text(ATTR_NOTE).GetText(), "-59,-59,-59");
    s.strip.SetAttributeValue(ATTR_PROGRAM, 12);
    EXPECT_EQ(s.Text(ATTR_PROGRAM).GetText(), "12");
    s.strip.SetAttributeValue(ATTR_VELOCITY, 30);
    EXPECT_EQ(s.strip.GetVelocityFader().GetBar().GetValue(), 30);
}

TEST(SampleStrip, TypedTextIsReadAgainWhenAnAttributeIsAsked) {
    StripOnHost s;
    // Reading ATTR_NOTE parses the field's current text, so the typed "5,9" gives root 5 and chord
    // {5, 9}.
    TypeInto(&s.Text(ATTR_NOTE), "5,9");
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_NOTE), 5);
    EXPECT_EQ(s.strip.GetNotes(), (Chord{5, 9}));
    // Set by the program, not typed: read back all the same.
    s.Text(ATTR_NOTE).SetText("-3, 4");
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_NOTE), -3);
    // A typed first note beyond 67 is rewritten in the field as "67".
    TypeInto(&s.Text(ATTR_NOTE), "80");
    EXPECT_EQ(s.Text(ATTR_NOTE).GetText(), "67");
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_NOTE), 67);
    TypeInto(&s.Text(ATTR_PROGRAM), "12");
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_PROGRAM), 12);
}

TEST(SampleStrip, PartEventsReachTheirValueControlAndTheToggleIsLeftAlone) {
    // (x, y) from the strip's origin; every click goes through the host's mouse dispatch and
    // the id it reports is routed back to the strip.
    struct Case {
        const char* part;
        int dx, dy;
        int id;
        int code;
        int expected;
    };
    // Each (dx, dy) lands inside that part's rectangle from the layout test. Arrows step one from
    // the first values (note 0, program 64, velocity 100); a bar takes its value from where it is
    // clicked.
    const Case cases[] = {
        {"note up", 4, 67, base + 21, ATTR_NOTE, 1},
        {"note down", 4, 76, base + 22, ATTR_NOTE, -1},
        {"program up", 4, 100, base + 31, ATTR_PROGRAM, 65},
        {"program down", 4, 109, base + 32, ATTR_PROGRAM, 63},
        {"velocity up", 33, 138, base + 41, ATTR_VELOCITY, 101},
        {"velocity down", 33, 147, base + 42, ATTR_VELOCITY, 99},
        {"velocity bar top", 33, 19, base + 44, ATTR_VELOCITY, 127},
        {"velocity bar 100 from the bottom", 33, 34, base + 44, ATTR_VELOCITY, 110},
        {"pan bar left", 2, 133, base + 54, ATTR_PAN, 0},
        {"pan bar middle", 15, 133, base + 54, ATTR_PAN, 61},
        {"duration bar right", 28, 156, base + 64, ATTR_DURATION, 16},
        {"toggle", 20, 38, base + 10, ATTR_ON, 0},  // flipped by its own release only
    };
    for (const Case& c : cases) {
        StripOnHost s;
        const int id = s.Click(stripLeft + c.dx, stripTop + c.dy);
        ASSERT_EQ(id, c.id) << c.part;
        // The strip acts only on the id it is given, so the id the click reported is passed to it.
        s.strip.RoutePartEvent(id);
        EXPECT_EQ(s.strip.GetAttributeValue(c.code), c.expected) << c.part;
    }

    // Ids of no value control's part change nothing.
    StripOnHost s;
    s.strip.SetNotes({3});
    // Offsets include the strip's own id (0), the toggle (10), the note and program text fields
    // (23, 33) and ids with no part.
    for (int offset : {0, 10, 19, 23, 26, 33, 66, 70, 100, -60}) {
        s.strip.RoutePartEvent(base + offset);
    }
    EXPECT_EQ(s.strip.GetNotes(), Chord{3});
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_ON), 1);
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_PROGRAM), 64);
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_VELOCITY), 100);
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_PAN), 64);
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_DURATION), 17);
}

TEST(SampleStrip, AHiddenStripKeepsItsValuesAndStaysHiddenWhileItsRedrawIsOff) {
    StripOnHost s;
    // Hidden first, then redraw switched off; switching redraw back on afterwards does not show
    // the strip again.
    s.strip.Hide();
    s.strip.EnableRedraw(false);
    s.strip.SetAttributeValue(ATTR_ON, 0);
    s.strip.SetNotes({5, 8});
    s.strip.SetAttributeValue(ATTR_PROGRAM, 9);
    s.strip.SetAttributeValue(ATTR_VELOCITY, 20);
    s.strip.SetAttributeValue(ATTR_PAN, 30);
    s.strip.SetAttributeValue(ATTR_DURATION, 3);
    s.strip.EnableRedraw(true);

    const std::vector<const MWnd*> drawn = {&s.strip,
                                            &s.strip.GetLabel(),
                                            &s.strip.GetToggle(),
                                            &s.strip.GetNoteField().GetUpArrow(),
                                            &s.strip.GetProgramField().GetDownArrow(),
                                            &s.strip.GetVelocityFader().GetBar(),
                                            &s.strip.GetPanSlider().GetBar(),
                                            &s.strip.GetDurationSlider().GetBar()};
    for (const MWnd* part : drawn) {
        EXPECT_FALSE(part->IsVisible()) << part->GetId();
    }
    EXPECT_FALSE(s.Text(ATTR_NOTE).isVisible());
    EXPECT_FALSE(s.Text(ATTR_PROGRAM).isVisible());
    // The whole strip rectangle still shows only the host background.
    EXPECT_EQ(ColoursIn(s.host.Picture(), s.strip.GetRect()), std::set{TestHost::background});
    EXPECT_EQ(
        ControlRegistry::DispatchToControls(MouseDown, stripLeft + 20, stripTop + 38, &s.host), 0);

    // Show brings back every part, and the values set while hidden are all in place.
    s.strip.Show();
    for (const MWnd* part : drawn) {
        EXPECT_TRUE(part->IsVisible()) << part->GetId();
    }
    EXPECT_TRUE(s.Text(ATTR_NOTE).isVisible());
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_ON), 0);
    EXPECT_EQ(s.Text(ATTR_NOTE).GetText(), "5,8");
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_PROGRAM), 9);
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_VELOCITY), 20);
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_PAN), 30);
    EXPECT_EQ(s.strip.GetAttributeValue(ATTR_DURATION), 3);
    // Velocity, pan and duration never show their text, nor pan and duration their arrows.
    EXPECT_FALSE(s.Text(ATTR_VELOCITY).isVisible());
    EXPECT_FALSE(s.strip.GetPanSlider().GetUpArrow().IsVisible());
}

TEST(SampleStrip, RecolorColoursEveryPartFromTheBaseAndShowsTheStrip) {
    StripOnHost s;
    s.strip.Hide();
    const Color newBase = Rgb(200, 30, 60);
    s.strip.Recolor(newBase);
    // A scheme built from the same base gives the colours the strip should have taken.
    ColorScheme scheme;
    scheme.SetBase(newBase);
    EXPECT_EQ(s.strip.GetScheme().face, scheme.face);
    EXPECT_TRUE(s.strip.IsVisible());
    EXPECT_TRUE(s.strip.GetToggle().IsVisible());
    EXPECT_TRUE(s.Text(ATTR_PROGRAM).isVisible());

    EXPECT_EQ(s.strip.GetForeColor(), scheme.baseColor);
    EXPECT_EQ(s.strip.GetBackColor(), scheme.face);
    EXPECT_EQ(s.strip.GetLabel().GetForeColor(), scheme.baseLight);
    EXPECT_EQ(s.strip.GetLabel().GetBackColor(), scheme.baseColor);
    for (int code : {ATTR_NOTE, ATTR_PROGRAM, ATTR_VELOCITY, ATTR_PAN, ATTR_DURATION}) {
        auto& dial = *static_cast<CValueDial*>(s.strip.ControlFor(code));
        EXPECT_EQ(dial.GetUpArrow().GetForeColor(), scheme.faceShadow) << code;
        EXPECT_EQ(dial.GetUpArrow().GetBackColor(), scheme.faceLight) << code;
        EXPECT_EQ(dial.GetTextField()->GetTextColor(), scheme.baseLighter) << code;
        EXPECT_EQ(dial.GetTextField()->GetBackColor(), scheme.baseColor) << code;
        EXPECT_EQ(dial.GetForeColor(), scheme.baseColor) << code;
    }
    struct Bar {
        int code;
        Color filled, rest;
    };
    // For each value control, the bar's filled and rest colours; note and program bars keep 0 for
    // both, and the velocity bar's rest is NoColor.
    for (const Bar& b : {Bar{ATTR_NOTE, 0, 0}, Bar{ATTR_PROGRAM, 0, 0},
                         Bar{ATTR_VELOCITY, scheme.faceShadow, platform::NoColor},
                         Bar{ATTR_PAN, scheme.faceShadow, scheme.faceShadow},
                         Bar{ATTR_DURATION, scheme.faceShadow, scheme.face}}) {
        const MSlider& bar = static_cast<CValueDial*>(s.strip.ControlFor(b.code))->GetBar();
        EXPECT_EQ(bar.GetForeColor(), b.filled) << b.code;
        EXPECT_EQ(bar.GetBackColor(), b.rest) << b.code;
    }

    // On the screen: the toggle (on: its down look) in its pressed colours, off in its normal
    // ones; each bar's thumb; the velocity bar's rest showing the artwork behind it.
    s.strip.SetAttributeValue(ATTR_VELOCITY, 100);  // level at stripTop + 134 - 90
    s.strip.SetAttributeValue(ATTR_PAN, 64);        // thumb at stripLeft + 2 + 13 - 2 .. + 3
    s.strip.SetAttributeValue(ATTR_DURATION, 8);    // thumb at stripLeft + 2 + 12 - 1 .. + 1
    QImage picture = s.host.Picture();
    const Rect toggle = s.strip.GetToggle().GetRect();
    // With the toggle on, only faceShadow and faceLight appear in its rectangle.
    EXPECT_EQ(ColoursIn(picture, toggle), (std::set{scheme.faceShadow, scheme.faceLight}));
    // Velocity 100 puts the level 90 rows above the bar's bottom at 134; the row 91 above shows
    // baseLight, and a row 50 above, inside the filled part, shows faceShadow.
    EXPECT_EQ(ColorAt(picture, stripLeft + 32, stripTop + 134 - 91), scheme.baseLight);
    EXPECT_EQ(ColorAt(picture, stripLeft + 32, stripTop + 134 - 50), scheme.faceShadow);
    // Rows 25 and 30 lie above the level, where the rest has no colour, so the artwork shows
    // through.
    EXPECT_EQ(ColorAt(picture, stripLeft + 32, stripTop + 25), ArtworkAt(s.strip, 32, 25));
    EXPECT_EQ(ColorAt(picture, stripLeft + 32, stripTop + 30), ArtworkAt(s.strip, 32, 30));
    // The pan thumb at 13 from the bar's left is faceLight; at 5 it is faceShadow, since filled
    // and rest share that colour.
    EXPECT_EQ(ColorAt(picture, stripLeft + 2 + 13, stripTop + 131), scheme.faceLight);
    EXPECT_EQ(ColorAt(picture, stripLeft + 2 + 5, stripTop + 131), scheme.faceShadow);
    // The duration thumb at 12 is baseLight; left of it the filled part is faceShadow, right of it
    // the rest is face.
    EXPECT_EQ(ColorAt(picture, stripLeft + 2 + 12, stripTop + 154), scheme.baseLight);
    EXPECT_EQ(ColorAt(picture, stripLeft + 2 + 5, stripTop + 154), scheme.faceShadow);
    EXPECT_EQ(ColorAt(picture, stripLeft + 2 + 20, stripTop + 154), scheme.face);
    // Turning the toggle off redraws it with faceShadow and face.
    s.strip.SetAttributeValue(ATTR_ON, 0);
    EXPECT_EQ(ColoursIn(s.host.Picture(), toggle), (std::set{scheme.faceShadow, scheme.face}));
}

TEST(SampleStrip, DrawsTheArtworkInItsColoursWhereItsPartsLeaveRoom) {
    StripOnHost s;
    const QImage picture = s.host.Picture();
    // Above the label and left of the toggle nothing else is drawn.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 37; ++x) {
            ASSERT_EQ(ColorAt(picture, stripLeft + x, stripTop + y), ArtworkAt(s.strip, x, y))
                << x << "," << y;
        }
    }
    // Column 5 lies left of the toggle (x 12) and, for rows 20..59, above the note up arrow (row
    // 63).
    for (int y = 20; y < 60; ++y) {
        ASSERT_EQ(ColorAt(picture, stripLeft + 5, stripTop + y), ArtworkAt(s.strip, 5, y)) << y;
    }
    // The top two rows use both strip colours and no other.
    EXPECT_EQ(ColoursIn(picture, Rect{stripLeft, stripTop, stripLeft + 37, stripTop + 2}),
              (std::set{s.strip.GetForeColor(), s.strip.GetBackColor()}));
    // One pixel outside each side of the strip is still host background.
    EXPECT_EQ(ColorAt(picture, stripLeft - 1, stripTop + 5), TestHost::background);
    EXPECT_EQ(ColorAt(picture, stripLeft + 37, stripTop + 5), TestHost::background);
    // The label, drawn over it.
    EXPECT_EQ(ColorAt(picture, stripLeft + 12, stripTop + 2), s.strip.GetLabel().GetBackColor());
}

TEST(SampleStrip, ThePlayingLightRecoloursTheLabel) {
    StripOnHost s;
    const ColorScheme& scheme = s.strip.GetScheme();
    struct Case {
        bool on;
        Color fore, back;
    };
    // The third case turns the light on again after off, to check that the change can be repeated.
    for (const Case& c : {Case{true, scheme.face, scheme.baseLighter},
                          Case{false, scheme.baseLight, scheme.baseColor},
                          Case{true, scheme.face, scheme.baseLighter}}) {
        s.strip.SetPlayingLight(c.on);
        EXPECT_EQ(s.strip.GetLabel().GetForeColor(), c.fore) << c.on;
        EXPECT_EQ(s.strip.GetLabel().GetBackColor(), c.back) << c.on;
        // The host pixel at the label's corner shows the new back colour.
        EXPECT_EQ(s.host.At(stripLeft + 12, stripTop + 2), c.back) << c.on;
    }
}

TEST(SampleStrip, TextStyleReachesTheFiveTextFields) {
    StripOnHost s;
    const QFont font("Arial", 7);
    const QBrush brush(QColor(1, 2, 3));
    s.strip.SetTextStyle(&font, brush);
    // This includes the velocity, pan and duration fields even though they are never shown.
    for (int code : {ATTR_NOTE, ATTR_PROGRAM, ATTR_VELOCITY, ATTR_PAN, ATTR_DURATION}) {
        EXPECT_TRUE(s.Text(code).IsFontExternal()) << code;
        EXPECT_EQ(s.Text(code).font().family(), "Arial") << code;
        EXPECT_TRUE(s.Text(code).IsBrushExternal()) << code;
        EXPECT_EQ(s.Text(code).GetBrush(), brush) << code;
    }
}
