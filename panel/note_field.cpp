/*
 * Keeps the chord as a vector of note values, with the text field as its visible form. GetNotes
 * parses the text into chord; ShowChord writes chord back and trims it to what fits. Step and
 * SetRoot shift every note through Limit and then show the result. While the user types, the text
 * and chord differ until a read (GetNotes, GetRoot, CommitText) takes the text in.
 */
#include "panel/note_field.h"

#include "controls/utilities.h"

void CNoteField::Create(int newId, int x, int y, const std::string& upBitmap, int upDx, int upDy,
                        const std::string& downBitmap, int downDx, int downDy, HostWindow* host,
                        int textDx, int textDy, int textWidth, int textHeight, int newMinimum,
                        int newMaximum, int newBigStep, int barDx, int barDy, int barWidth,
                        int barHeight, int thumbWidth, bool horizontal) {
    CValueDial::Create(newId, x, y, upBitmap, upDx, upDy, downBitmap, downDx, downDy, host, textDx,
                       textDy, textWidth, textHeight, newMinimum, newMaximum, newBigStep, barDx,
                       barDy, barWidth, barHeight, thumbWidth, horizontal);
    if (textField) {
        // A chord of thousands of notes would flood the output at every step.
        textField->setMaxLength(MAX_CHORD_TEXT);
    }
    SetRoot(0);
}

std::vector<std::int32_t> CNoteField::GetNotes() {
    // Reads no more than the field's maximum length.
    const std::string typed = FieldText().substr(0, MAX_CHORD_TEXT);
    chord.clear();
    std::size_t start = 0;
    while (true) {
        // With npos as the end, the count npos - start makes substr take the rest. The last piece
        // is always pushed, so "" gives {0} and "7," gives {7, 0}.
        const std::size_t comma = typed.find(',', start);
        chord.push_back(StringToInt(typed.substr(start, comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return chord;
}

void CNoteField::SetNotes(const std::vector<std::int32_t>& list) {
    chord = list;
    ShowChord();
}

int CNoteField::GetRoot() {
    // GetNotes always pushes at least one piece, so front() has an element.
    return GetNotes().front();
}

void CNoteField::SetRoot(int v) {
    if (chord.empty()) {
        chord.push_back(v);
    } else {
        // The difference is taken in 64 bits so that it cannot overflow. Example: chord {0, 4, 7}
        // and v = 2 give d = 2 and {2, 6, 9} before the limits.
        const std::int64_t d = static_cast<std::int64_t>(v) - chord.front();
        for (std::int32_t& note : chord) {
            note = Limit(note + d);
        }
    }
    ShowChord();
}

void CNoteField::Step(int delta) {
    // Only the low 16 bits of delta count, read as signed; with Ctrl held, delta 1 and bigStep 12
    // move every note by 12.
    std::int64_t d = static_cast<std::int16_t>(delta);
    if (IsCtrlDown()) {
        d *= bigStep;
    }
    for (std::int32_t& note : chord) {
        note = Limit(note + d);
    }
    ShowChord();
}

void CNoteField::CommitText() {
    // The parsed notes replace chord unlimited; ShowChord then only reformats and trims them.
    GetNotes();
    ShowChord();
}

void CNoteField::ShowChord() {
    std::string joined;
    std::size_t shown = 0;
    for (const std::int32_t note : chord) {
        const std::string piece = (shown == 0 ? "" : ",") + IntToString(note);
        // A note is added only if its whole piece fits; it and every note after it are dropped
        // otherwise, and the resize below makes chord match the text.
        if (joined.size() + piece.size() > static_cast<std::size_t>(MAX_CHORD_TEXT)) {
            break;
        }
        joined += piece;
        ++shown;
    }
    chord.resize(shown);
    SetFieldText(joined);
}
