#pragma once

#include "model/setup_doc.h"

// What a new setup needs from the setup editor: the strips show the edited measure, the dials
// the volume and the transpose.
template <class Editor>
concept ShowsNewSetup = requires(Editor& editor, int v) {
    editor.refreshStrips(v);
    editor.setVolume(v);
    editor.setTranspose(v);
};

// The setup of a start-up that names no file (after the random generator has been seeded):
// every measure chained to itself once, with random steps; volume 80, transpose 0. Not a change
// the user made: `modified` stays as it was.
template <ShowsNewSetup Editor>
void newSetup(CSetupDoc& doc, Editor& editor) {
    fillNewSetup(doc);
    editor.refreshStrips(doc.editMeasure);
    editor.setVolume(80);
    editor.setTranspose(0);
}
