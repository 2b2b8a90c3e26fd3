/*
 * Builds a dial out of two arrow buttons, a bar and a text field, and keeps one integer value in
 * range across them. Every change goes through SetValueKeepText, which limits the value and moves
 * the bar; SetValue also writes the text. GetValue reads the text back, so commits start from the
 * field's text while steps start from the stored value. Arrow and bar events arrive through
 * HandlePartEvent, and typing through TextChanged and CommitText. Show, Hide and EnableRedraw do
 * nothing until Create sets ready.
 */
#include "panel/value_dial.h"

#include "controls/utilities.h"
#include "document/control_ids.h"

CValueDial::CValueDial() : textField(new CDialText) {}

// QPointer gives null if the host already deleted the field, and deleting null does nothing.
CValueDial::~CValueDial() {
    delete textField.data();
}

void CValueDial::Create(int newId, int x, int y, const std::string& upBitmap, int upDx, int upDy,
                        const std::string& downBitmap, int downDx, int downDy, HostWindow* host,
                        int textDx, int textDy, int textWidth, int textHeight, int newMinimum,
                        int newMaximum, int newBigStep, int barDx, int barDy, int barWidth,
                        int barHeight, int thumbWidth, bool horizontal) {
    minimum = newMinimum;
    maximum = newMaximum;
    bigStep = newBigStep;
    // While ready is 0, Show and EnableRedraw return at once, so the calls made during building
    // paint nothing.
    ready = 0;
    // Registered before its parts, so the parts lie above it; the rectangle follows below.
    MWnd::Create(newId, "dial", x, y, 0, 0, host);

    upArrow.Create(newId + DIAL_UP_ARROW, "up", x + upDx, y + upDy, host, upBitmap + "UP",
                   upBitmap + "DN");
    upArrow.SetCursorName("UPCUR");
    downArrow.Create(newId + DIAL_DOWN_ARROW, "dn", x + downDx, y + downDy, host, downBitmap + "UP",
                     downBitmap + "DN");
    downArrow.SetCursorName("DNCUR");
    if (upBitmap.empty()) {
        hasArrows = 0;
    }

    bar.Create(newId + DIAL_BAR, "bar", x + barDx, y + barDy, barWidth, barHeight, host,
               horizontal);
    bar.SetRange(minimum, maximum);
    bar.SetThumbWidth(thumbWidth);
    bar.SetCursorName(horizontal ? "BARHCUR" : "BARVCUR");
    if (barWidth == 0 && barHeight == 0) {
        hasBar = 0;
    }

    if (textField) {
        textField->Create(newId + DIAL_TEXT_FIELD, host, 0, 0, x + textDx, y + textDy, textWidth,
                          textHeight, "center", this);
    }
    if (textWidth == 0 && textHeight == 0) {
        hasText = 0;
    }

    // The dial's rectangle is the union of its parts; its own size at registration was 0 by 0.
    Rect united = upArrow.GetRect().United(downArrow.GetRect()).United(bar.GetRect());
    if (textField) {
        united = united.United(textField->GetRect());
    }
    rect = united;

    // Computed in 64 bits so a wide range cannot overflow; for 0..127 the start value is 63, then
    // limited.
    SetValue(static_cast<int>((static_cast<std::int64_t>(maximum) - minimum) / 2));

    transparentBody = 1;
    // The field agrees with the dial: until the owner switches liveTyping on, typed text is
    // taken (and limited) when the field is left, never reported unlimited as it is typed.
    SetLiveTyping(false);
    ready = 1;
    // Redraw and showing happen once, after ready is set.
    EnableRedraw(true);
    Show();
}

void CValueDial::Draw(DeviceContext& dc) {
    if (transparentBody) {
        return;
    }
    MWnd::Draw(dc);
}

void CValueDial::Show() {
    if (!ready) {
        return;
    }
    if (hasArrows) {
        ShowArrows();
    }
    if (hasBar) {
        ShowBar();
    }
    if (hasText) {
        ShowText();
    }
    MWnd::Show();
}

void CValueDial::Hide() {
    if (!ready) {
        return;
    }
    visible = 0;
    MWnd::Hide();
    if (hasArrows) {
        HideArrows();
    }
    if (hasBar) {
        HideBar();
    }
    if (hasText) {
        HideText();
    }
}

void CValueDial::EnableRedraw(bool flag) {
    if (!ready) {
        return;
    }
    MWnd::EnableRedraw(flag);
    upArrow.EnableRedraw(flag);
    downArrow.EnableRedraw(flag);
    bar.EnableRedraw(flag);
    if (textField) {
        // SetShowAllowed gates ShowText and HideText, so a dial with redraw off leaves its field
        // as it is.
        textField->SetShowAllowed(flag);
        // Also while the field or its host is hidden, so that it never stays unpainted.
        textField->setUpdatesEnabled(flag);
    }
}

// Taking 64 bits lets value plus a step be compared before narrowing to int.
int CValueDial::Limit(std::int64_t v) const {
    if (v > maximum) {
        v = maximum;
    } else if (v < minimum) {
        v = minimum;
    }
    return static_cast<int>(v);
}

std::string CValueDial::FieldText() const {
    return textField ? textField->GetText() : std::string();
}

void CValueDial::SetFieldText(const std::string& s) {
    if (textField) {
        textField->SetText(s);
    }
}

int CValueDial::GetValue() {
    if (textField) {
        // The text is re-read each time, so typed but uncommitted text becomes the value even with
        // liveTyping off.
        value = StringToInt(textField->GetText());
    }
    return value;
}

void CValueDial::SetValue(int v) {
    SetValueKeepText(v);
    SetFieldText(IntToString(value));
}

void CValueDial::SetValueKeepText(int v) {
    value = Limit(v);
    bar.SetValue(value);
}

void CValueDial::HandlePartEvent(int partId) {
    // The offset from the dial's id picks the part; the text field's offset and any other fall to
    // default and are ignored.
    switch (partId - id) {
        case DIAL_UP_ARROW:
            Step(+1);
            break;
        case DIAL_DOWN_ARROW:
            Step(-1);
            break;
        case DIAL_BAR:
            // SetValue rather than SetValueKeepText, so the text follows a dragged bar.
            SetValue(bar.GetValue());
            break;
        default:
            break;
    }
}

void CValueDial::Step(int delta) {
    // With Ctrl and bigStep 10, value 120 and +1 gives 130, which Limit brings to 127 on a 0..127
    // range.
    std::int64_t d = static_cast<std::int16_t>(delta);
    if (IsCtrlDown()) {
        d *= bigStep;
    }
    SetValue(Limit(value + d));
}

void CValueDial::TextChanged(const std::string& typed) {
    if (!liveTyping) {
        return;
    }
    const int v = StringToInt(typed);
    if (v > maximum) {
        SetValue(maximum);
    } else if (v < minimum) {
        SetValue(minimum);
    }
    // Limit in SetValueKeepText keeps the value in range; inside the range the text stays exactly
    // as typed.
    SetValueKeepText(v);
}

void CValueDial::CommitText() {
    // Range 0..127, text 200: the first test writes 127, the second sees 127, and the last
    // SetValue rewrites it.
    if (GetValue() > maximum) {
        SetValue(maximum);
    }
    if (GetValue() < minimum) {
        SetValue(minimum);
    }
    SetValue(GetValue());
}

void CValueDial::SetDialColors(Color arrowFore, Color arrowBack, Color textColor, Color bodyColor,
                               Color barFore, Color barBack, Color thumbColor) {
    // Colours change with redraw off; the dial is shown again only if it was visible.
    EnableRedraw(false);
    SetColors(bodyColor, bodyColor);
    upArrow.SetColors(arrowFore, arrowBack);
    downArrow.SetColors(arrowFore, arrowBack);
    if (textField) {
        textField->SetColors(textColor, bodyColor);
    }
    bar.SetColors(barFore, barBack, thumbColor);
    EnableRedraw(true);
    if (visible) {
        Show();
    }
}

void CValueDial::SetTransparent(bool flag) {
    transparentBody = flag ? 1 : 0;
    // Read before Hide, which clears visible.
    const bool wasVisible = visible != 0;
    Hide();
    if (wasVisible) {
        Show();
    }
}

void CValueDial::SetLiveTyping(bool flag) {
    liveTyping = flag ? 1 : 0;
    if (textField) {
        textField->SetLiveTyping(flag);
    }
}

void CValueDial::SetTextStyle(const QFont* font, const QBrush& brush) {
    if (textField) {
        textField->SetExternalFont(font);
        textField->SetExternalBrush(brush);
    }
}

void CValueDial::ShowText() {
    if (ready && textField && textField->IsShowAllowed()) {
        textField->Show();
    }
}

void CValueDial::HideText() {
    if (textField && textField->IsShowAllowed()) {
        textField->Hide();
    }
}

void CValueDial::ShowArrows() {
    upArrow.Show();
    downArrow.Show();
}

void CValueDial::HideArrows() {
    upArrow.Hide();
    downArrow.Hide();
}

void CValueDial::ShowBar() {
    bar.Show();
}

void CValueDial::HideBar() {
    bar.Hide();
}
