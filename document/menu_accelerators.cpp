/*
 * Maps a key press to a command id through a fixed table. Only Shift, Ctrl, Alt and Meta take part
 * in the comparison, and they must match exactly, so Ctrl+Shift+V reaches Paste Visible rather
 * than Paste Measure. A key with no entry gives 0.
 */
#include "document/menu_accelerators.h"

#include "document/edit_command_ids.h"
#include "document/file_commands.h"

namespace {

struct Accelerator {
    int key;
    Qt::KeyboardModifiers modifiers;
    int command;
};

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

const Accelerator accelerators[] = {
    {Qt::Key_C, ctrl, CMD_COPY_MEASURE},
    {Qt::Key_E, ctrl, CMD_EXPAND_VISIBLE},
    {Qt::Key_K, ctrl, CMD_KILL_ALL_SOUND},
    {Qt::Key_M, ctrl, CMD_MUTE},
    {Qt::Key_O, ctrl, ID_OPEN_SETUP},
    {Qt::Key_P, ctrl, CMD_POLYPHONIC},
    {Qt::Key_Q, ctrl, ID_EXIT_PROGRAM},
    {Qt::Key_R, ctrl, CMD_RANDOMIZE},
    {Qt::Key_S, ctrl, ID_SAVE_SETUP},
    {Qt::Key_V, ctrl, CMD_PASTE_MEASURE},
    {Qt::Key_V, ctrlShift, CMD_PASTE_VISIBLE},
    {Qt::Key_F12, Qt::NoModifier, CMD_CHANGE_COLOR},
    {Qt::Key_Left, ctrl, CMD_SHIFT_LEFT},
    {Qt::Key_Right, ctrl, CMD_SHIFT_RIGHT},
    {Qt::Key_Z, ctrl, CMD_UNDO},
};

// Other modifier flags, such as the keypad flag, are masked off before the comparison.
constexpr Qt::KeyboardModifiers counted =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace

int acceleratorCommand(int key, Qt::KeyboardModifiers modifiers) {
    for (const Accelerator& a : accelerators) {
        // The first entry whose key and modifiers both match wins.
        if (a.key == key && a.modifiers == (modifiers & counted)) {
            return a.command;
        }
    }
    return 0;
}
