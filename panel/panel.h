#pragma once

#include <QBrush>
#include <QFont>
#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "controls/color_scheme.h"
#include "controls/mbitmap.h"
#include "controls/medit.h"
#include "controls/mtoggle_button.h"
#include "document/panel_view.h"
#include "panel/measure_popup.h"
#include "panel/measure_selector.h"
#include "panel/sample_strip.h"
#include "panel/tempo_dial.h"
#include "panel/value_dial.h"

class CMenuBar;
class ControlHost;

// The main window's panel: the global strip (background, play and sound buttons, tempo dial,
// volume and transpose faders, the menu buttons), the eight measure buttons, sixteen sample
// columns, the measure popup and the status field below the columns. It creates and places
// every control, colours them from one base colour, shows as many columns as the window is
// wide, and owns them until the program ends. It draws nothing and takes no input itself: the
// main window paints and dispatches through the controls, and routes their events.
//
// The setup editor sees it as its PanelView. Window thread only.
class CPanel final : public PanelView {
public:
    CPanel();
    ~CPanel() override;
    CPanel(const CPanel&) = delete;
    CPanel& operator=(const CPanel&) = delete;

    // Creates everything in the main window, in the order that decides which control lies
    // above which, and the tab order of the text fields: the chord fields of columns 1 to 16,
    // their program fields, then the tempo field. The menu bar (none in a window without
    // menus) is placed and coloured with the rest; the measure popup shows `setup`.
    void Build(ControlHost* mainWindow, CSetupDoc* setup, CMenuBar* menuBar);
    // Colours every control from the base colour; all sixteen columns are shown afterwards,
    // so the caller follows with UpdateVisibleColumns.
    void Recolor(Color base);
    // Opens the measure popup for measure m (0..7) beside the measure's button.
    void OpenMeasurePopup(int m) override;

    // PanelView
    int GetAttributeValue(int column, int code) override;
    void SetAttributeValue(int column, int code, int v) override;
    std::vector<std::int32_t> GetNotes(int column) override;
    void SetNotes(int column, const std::vector<std::int32_t>& notes) override;
    void SetRoot(int column, int v) override;
    void SetStatusText(const std::string& text) override;
    void SelectEditMeasure(int m) override;
    void ShowTempo(double bpm) override;
    void ShowTempoUnit(int unit) override;
    void ShowVolume(int v) override;
    void ShowTranspose(int v) override;
    void ShowMute(bool muted) override;
    bool IsColumnVisible(int column) const override;
    void EnableColumnRedraw(int column, bool on) override;
    // (client width - 94) / 38 columns, 1 to 16 even when the window manager has ignored the
    // window's size limits.
    int UpdateVisibleColumns() override;
    void RoutePartEvent(int column, int id) override;
    int SelectMeasureFromId(int id) override;
    void HandleDialPartEvent(int id) override;
    double GetTempo() override;
    int GetVolume() override;
    int GetTranspose() override;
    bool IsSoundOn() const override;
    void OpenMenu(int buttonId) override;
    void OpenProgramMenu(int column) override;
    // The client area becomes 99 + 38 n wide (n limited to 1..16) and keeps its height; the
    // window keeps its place.
    void SetColumnCount(int n) override;
    // Whether a resize to this client width is the one SetColumnCount asked for (once).
    bool TakeRequestedWidth(int width);
    bool IsShiftDown() const override;
    bool IsAltDown() const override;

    bool IsBuilt() const { return built != 0; }
    const ColorScheme& GetScheme() const { return scheme; }
    const QBrush& GetPanelBrush() const { return panelBrush; }
    CSampleStrip& GetStrip(int index) { return *strips[static_cast<std::size_t>(index)]; }
    MBitmap& GetBackground() { return background; }
    MToggleButton& GetPlayButton() { return playButton; }
    MToggleButton& GetSoundButton() { return soundButton; }
    CTempoDial& GetTempoDial() { return tempoDial; }
    CValueDial& GetVolumeFader() { return volumeFader; }
    CValueDial& GetTransposeFader() { return transposeFader; }
    CMeasureSelector& GetMeasureSelector() { return measureSelector; }
    CMeasurePopup& GetMeasurePopup() { return *measurePopup; }
    MEdit& GetStatusField() { return *statusField; }
    CMenuBar* GetMenuBar() const { return menuBar; }

    // Where the columns start and how far apart they are, and the client sizes they give.
    static constexpr int firstColumnX = 94;
    static constexpr int columnPitch = 38;
    static constexpr int clientHeight = 166;
    static constexpr int ClientWidthFor(int columns) { return 99 + columnPitch * columns; }

private:
    QPointer<ControlHost> mainWindow;
    MBitmap background;
    MToggleButton playButton;
    MToggleButton soundButton;
    CTempoDial tempoDial;
    CValueDial volumeFader;
    CValueDial transposeFader;
    CMenuBar* menuBar = nullptr;
    CMeasureSelector measureSelector;
    std::array<std::unique_ptr<CSampleStrip>, samplesPerMeasureMax> strips;
    ColorScheme scheme;
    // Windows of their own, owned by the main window like every child window; a panel that
    // goes first takes them along.
    QPointer<MEdit> statusField;
    QFont panelFont;
    QBrush panelBrush;
    std::uint8_t built = 0;
    int requestedWidth = -1;
    QPointer<CMeasurePopup> measurePopup;
};
