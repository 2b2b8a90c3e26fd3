#pragma once

#include <Qt>

// The keys that send menu commands. Each works exactly with the modifiers it names (Ctrl+V
// pastes a measure, Ctrl+Shift+V the visible part, Ctrl+Alt+V nothing) and whether or not the
// menu would offer its entry at the moment.

// The command the key sends with these modifiers held, or 0. `key` is a Qt::Key; the keypad
// modifier does not count, so the arrows of the number block act like the others.
int acceleratorCommand(int key, Qt::KeyboardModifiers modifiers);
