#pragma once

#include "controls/control_host.h"

class CSetupEditor;

// The window that hosts the panel: its mouse and its text fields' reports reach the controls,
// and what they consumed reaches the setup editor as a press, a change or a right-button
// click. The main window is one.
class CPanelHost : public ControlHost {
public:
    explicit CPanelHost(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Null routes nothing; the controls still answer.
    void SetEditor(CSetupEditor* editor) { editor_ = editor; }

    // A right press or a right click in a text field is the editor's handleAltClick; a left
    // press (and a typed text) its handlePress, then a release, a drag step or a typed text
    // its handleChange. A field's focus changes and left clicks only set the cursor.
    int OnControlEvent(int code, int x, int y, int id) override;

private:
    CSetupEditor* editor_ = nullptr;
};
