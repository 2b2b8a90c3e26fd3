#include "panel/sample_strip.h"

#include <array>
#include <optional>

#include "document/control_ids.h"

namespace {

// Where a value control of the strip stands and what it holds. Offsets of its parts are from
// its origin, the origin from the strip's; a part of no size or with no bitmap names is left
// out (and hidden right after Create).
struct DialLayout {
    int code;
    int x, y;
    const char* upArrow;
    int upDx, upDy;
    const char* downArrow;
    int downDx, downDy;
    int textDx, textDy, textWidth, textHeight;
    int minimum, maximum, bigStep;
    int barDx, barDy, barWidth, barHeight, thumbWidth;
    bool horizontal;
    bool liveTyping;
    std::optional<int> value;  // given after Create; none keeps the one Create sets
};

// The note field starts with the chord {0} of its own Create, the program field at the
// middle of its range (64) until a measure is loaded. The duration slider is given 64 like
// the pan slider, which its range turns into its top, 17.
// clang-format off
constexpr std::array<DialLayout, 5> kDialLayouts{{
    // code         origin   up arrow           down arrow        text field      range      big
    //              bar      size  thumb horizontal liveTyping value
    {ATTR_NOTE,      1,  63, "UPARROW", 0,   0, "DNARROW", 0,   9, 7, 2, 21, 15,  -59,  67, 12,
                     0, 0,  0,   0, 0,  false, true,  std::nullopt},
    {ATTR_PROGRAM,   1,  96, "UPARROW", 0,   0, "DNARROW", 0,   9, 7, 2, 21, 15,   -1, 127, 10,
                     0, 0,  0,   0, 0,  false, true,  std::nullopt},
    {ATTR_VELOCITY, 30,  19, "UPARROW", 0, 115, "DNARROW", 0, 124, 0, 0,  0,  0,    0, 127, 10,
                     0, 0,  6, 115, 2,  false, false, 100},
    {ATTR_PAN,       2, 130, "",        0,   0, "",        0,   0, 0, 0,  0,  0,    0, 127, 18,
                     0, 0, 27,   7, 5,  true,  false, 64},
    {ATTR_DURATION,  2, 153, "",        0,   0, "",        0,   0, 0, 0,  0,  0,    0,  17, 18,
                     0, 0, 27,   7, 2,  true,  false, 64},
}};
// clang-format on

// The label's and the toggle's places.
constexpr Rect kLabelRect{12, 2, 35, 18};
constexpr int kToggleX = 12;
constexpr int kToggleY = 30;

// The colours of a value control, as SetDialColors takes them.
struct DialColors {
    Color arrowFore, arrowBack, text, body, barFore, barBack, thumb;
};

void ApplyDialColors(CValueDial& dial, const DialColors& c) {
    dial.SetDialColors(c.arrowFore, c.arrowBack, c.text, c.body, c.barFore, c.barBack, c.thumb);
}

}  // namespace

void CSampleStrip::Create(int newId, const std::string& newText, int x, int y, HostWindow* host) {
    background.SetName("NOTEBMP");
    const BitmapSize size = background.GetSize();
    // Registered before its parts, so every part lies above the artwork.
    MWnd::Create(newId, newText, x, y, size.width, size.height, host);

    label.Create(newId, newText, x + kLabelRect.left, y + kLabelRect.top, kLabelRect.Width(),
                 kLabelRect.Height(), host);

    toggle.Create(newId + ATTR_ON, "", x + kToggleX, y + kToggleY, host, "ONOFFUP", "ONOFFDN");
    toggle.SetCursorName("PUSHCUR");
    toggle.SetState(1);

    for (const DialLayout& l : kDialLayouts) {
        CValueDial& dial = *DialFor(l.code);
        // Create is no virtual operation: the note field's own makes its chord.
        const auto create = [&](auto& control) {
            control.Create(newId + l.code, x + l.x, y + l.y, l.upArrow, l.upDx, l.upDy, l.downArrow,
                           l.downDx, l.downDy, host, l.textDx, l.textDy, l.textWidth, l.textHeight,
                           l.minimum, l.maximum, l.bigStep, l.barDx, l.barDy, l.barWidth,
                           l.barHeight, l.thumbWidth, l.horizontal);
        };
        if (l.code == ATTR_NOTE) {
            create(noteField);
        } else {
            create(dial);
        }
        if (l.liveTyping) {
            dial.SetLiveTyping(true);
        }
        if (l.textWidth == 0 && l.textHeight == 0) {
            dial.HideText();
        }
        if (l.value) {
            dial.SetValue(*l.value);
        }
        if (l.upArrow[0] == '\0') {
            dial.HideArrows();
        }
    }
    built = 1;
}

void CSampleStrip::Draw(DeviceContext& dc) {
    if (!visible || !dc.RectVisible(rect)) {
        return;
    }
    background.Draw(dc, foreColor, backColor, rect.left, rect.top);
    dc.ExcludeClipRect(rect);
}

void CSampleStrip::Show() {
    if (!built) {
        return;
    }
    label.Show();
    toggle.Show();
    noteField.Show();
    programField.Show();
    velocityFader.Show();
    panSlider.Show();
    durationSlider.Show();
    MWnd::Show();
}

void CSampleStrip::Hide() {
    if (!built) {
        return;
    }
    label.Hide();
    toggle.Hide();
    noteField.Hide();
    programField.Hide();
    velocityFader.Hide();
    panSlider.Hide();
    durationSlider.Hide();
    MWnd::Hide();
}

void CSampleStrip::EnableRedraw(bool flag) {
    if (!built) {
        return;
    }
    label.EnableRedraw(flag);
    toggle.EnableRedraw(flag);
    noteField.EnableRedraw(flag);
    programField.EnableRedraw(flag);
    velocityFader.EnableRedraw(flag);
    panSlider.EnableRedraw(flag);
    durationSlider.EnableRedraw(flag);
    MWnd::EnableRedraw(flag);
}

CValueDial* CSampleStrip::DialFor(int code) {
    switch (code) {
        case ATTR_NOTE:
            return &noteField;
        case ATTR_PROGRAM:
            return &programField;
        case ATTR_VELOCITY:
            return &velocityFader;
        case ATTR_PAN:
            return &panSlider;
        case ATTR_DURATION:
            return &durationSlider;
        default:
            return nullptr;
    }
}

MWnd* CSampleStrip::ControlFor(int code) {
    if (code == ATTR_ON) {
        return &toggle;
    }
    return DialFor(code);
}

int CSampleStrip::GetAttributeValue(int code) {
    if (code == ATTR_ON) {
        return toggle.GetState();
    }
    if (code == ATTR_NOTE) {
        return noteField.GetRoot();
    }
    CValueDial* dial = DialFor(code);
    return dial != nullptr ? dial->GetValue() : 0;
}

void CSampleStrip::SetAttributeValue(int code, int v) {
    if (code == ATTR_ON) {
        toggle.SetState(v != 0 ? 1 : 0);
    } else if (code == ATTR_NOTE) {
        noteField.SetRoot(v);
    } else if (CValueDial* dial = DialFor(code)) {
        dial->SetValue(v);
    }
}

void CSampleStrip::RoutePartEvent(int partId) {
    const int offset = partId - id;
    for (const DialLayout& l : kDialLayouts) {
        if (offset >= l.code && offset <= l.code + DIAL_ID_SPAN) {
            DialFor(l.code)->HandlePartEvent(partId);
            return;
        }
    }
}

void CSampleStrip::SetTextStyle(const QFont* font, const QBrush& brush) {
    for (const DialLayout& l : kDialLayouts) {
        DialFor(l.code)->SetTextStyle(font, brush);
    }
}

void CSampleStrip::Recolor(Color base) {
    scheme.SetBase(base);
    const ColorScheme& s = scheme;
    SetColors(s.baseColor, s.face);
    toggle.SetPressedColors(s.faceShadow, s.face, s.faceShadow, s.faceLight);

    // Every value control shares its arrows, text and body; the bars differ. The note and
    // program fields have no bar and give it black.
    const DialColors field{s.faceShadow, s.faceLight, s.baseLighter, s.baseColor, 0, 0, 0};
    DialColors velocity = field;
    velocity.barFore = s.faceShadow;
    velocity.barBack = platform::NoColor;  // the bar's rest shows the artwork behind it
    velocity.thumb = s.baseLight;
    DialColors pan = velocity;
    pan.barBack = s.faceShadow;
    pan.thumb = s.faceLight;
    DialColors duration = velocity;
    duration.barBack = s.face;

    ApplyDialColors(noteField, field);
    ApplyDialColors(programField, field);
    ApplyDialColors(velocityFader, velocity);
    ApplyDialColors(panSlider, pan);
    ApplyDialColors(durationSlider, duration);
    SetPlayingLight(false);
    Show();
}

void CSampleStrip::SetPlayingLight(bool on) {
    const LabelColors colors = PlayingLightColors(scheme, on);
    label.SetColors(colors.fore, colors.back);
}
