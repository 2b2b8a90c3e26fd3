#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel/value_dial.h"

// The chord of a sample column: note values in semitones from middle C, shown as decimal
// numbers joined by "," ("0,4,7"), stepped as a whole by the arrows and typed freely. The
// dial's own value is the chord's first note (the root); after Create the chord is never
// empty.
//
// Each note is limited to the range by itself, so a chord pushed against an end of the range
// is squeezed ({60, 64, 67} up by one in -59..67 gives {61, 65, 67}). While typing only the
// first note is limited; leaving the field rewrites the text in the normal form.
//
// The text holds at most MAX_CHORD_TEXT characters: a chord is read from no more, and a chord
// is shown with as many of its notes as fit, which then are the chord.
class CNoteField : public CValueDial {
public:
    static constexpr int MAX_CHORD_TEXT = 255;

    ~CNoteField() override = default;

    using CValueDial::Create;
    // The dial's Create, then the chord {0}.
    void Create(int id, int x, int y, const std::string& upBitmap, int upDx, int upDy,
                const std::string& downBitmap, int downDx, int downDy, HostWindow* host, int textDx,
                int textDy, int textWidth, int textHeight, int minimum, int maximum, int bigStep,
                int barDx, int barDy, int barWidth, int barHeight, int thumbWidth, bool horizontal);

    // Reads the chord back and shows it in the normal form ("1, 5 ,8" becomes "1,5,8").
    void CommitText() override;
    // Moves every note by delta (times bigStep while Ctrl is held), each limited by itself.
    void Step(int delta) override;
    // The first note of the chord read from the text.
    virtual int GetRoot();
    // Moves the chord so that its root becomes v, each note limited by itself; an empty chord
    // gets v.
    virtual void SetRoot(int v);

    // The text split at every ",", each piece read as the number it starts with (0 when it
    // has none): "" gives {0}, "0,,7" gives {0, 0, 7}. Not limited to the range.
    std::vector<std::int32_t> GetNotes();
    void SetNotes(const std::vector<std::int32_t>& list);

private:
    // Writes the chord, dropping the notes beyond MAX_CHORD_TEXT characters.
    void ShowChord();

    std::vector<std::int32_t> chord;
};
