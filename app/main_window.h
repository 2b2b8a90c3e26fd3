#pragma once

#include <QPointer>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/copies_bus.h"
#include "document/menu_bar.h"
#include "document/platform_file_dialogs.h"
#include "document/setup_editor.h"
#include "document/setup_files.h"
#include "engine/engine_kit.h"
#include "model/setup_doc.h"
#include "panel/panel.h"
#include "panel/panel_host.h"

#include <QPushButton>

class QSocketNotifier;
class CMainCaption;

// The main window of one running copy: a strip only as tall as the panel, only the width of
// which can be dragged (from one sample column to sixteen). It owns the setup, the setup
// editor, the engine, the menu bar and the panel, is the engine's window and the settings
// reader's, routes the panel's events, and translates the program's keys before any control
// sees them.
//
// Keys: Space plays and stops (even in a text field; its auto-repeat is ignored), 1 to 8 jump
// to that measure while playing with the focus on "C", Ctrl+Shift+F2 shows the status field,
// the menu keys send their commands, Escape closes, Enter changes the colour. Alt alone does
// nothing. Every press or key for the window first hides the measure popup.
class CMainDlg final : public CPanelHost,
                       public EngineHost,
                       public SetupFileHost,
                       public platform::ShareListener {
public:
    struct Options {
        EngineKit::Options engine;
        // A settings file named on the command line; none: a random new setup.
        std::optional<std::string> file;
        // Whether to register the program as the opener of settings files (tests keep the
        // desktop's files as they are).
        bool registerFileAssociation = true;
        // The base colour of a start without a file; none: drawn at random.
        std::optional<Color> baseColor;
        // Whether to find the other running copies (the program does; most tests play alone).
        bool joinCopies = false;
        // Where the copies keep their sockets; empty: the per-user runtime folder.
        std::string copiesFolder;
        // --painted-caption: the window draws its own caption, frameless. Without it the
        // settings store may still ask for that.
        bool paintedCaption = false;
    };

    explicit CMainDlg(Options options);
    ~CMainDlg() override;

    // The "C" button, the menus' Change Color and Enter: the colour chooser, starting at the
    // base colour; a colour other than the window's background recolours the panel.
    void changeColor();
    // Ctrl+Shift+F2: the status field below the columns, with the clock's calibration.
    void toggleStatusField();
    bool isStatusFieldShown() const { return windowHeight == statusShownHeight; }
    bool isInitialised() const { return initialised != 0; }

    CSetupDoc& setup() { return doc; }
    CPanel& panel() { return *panel_; }
    CPlayEngine& engine() { return kit->engine(); }
    EngineKit& engineKit() { return *kit; }
    CMenuBar& menuBar() { return *menuBar_; }
    CopiesBus& copies() { return bus; }
    QPushButton* colorButton() const { return colorButton_; }
    // The caption the window draws itself; null when the window manager draws it.
    CMainCaption* caption() const { return caption_.get(); }

    // EngineHost
    void post(int message, std::intptr_t first, std::intptr_t second) override;
    void setStatusText(const std::string& text) override;
    void setPlayingLight(int strip, bool on) override;
    void setPlayingMeasure(int measure) override;
    void setPlayButtonState(int state) override;
    void showNote(const std::string& text) override;
    bool isCtrlDown() override;

    // ShareListener: from the output's relay thread, handed to the engine on the window thread.
    void borrowersChanged(platform::MidiOutHandle handle, int borrowers) override;
    void borrowedPortLost(platform::MidiOutHandle handle) override;

    // SetupFileHost
    WindowPlacement windowPlacement() const override;
    void refreshAfterRead(CSetupDoc& doc, const SetupFileContents& read) override;
    void showTitle(const CSetupDoc& doc) override;

    // The client heights: without and with the status field.
    static constexpr int normalHeight = CPanel::clientHeight;
    static constexpr int statusShownHeight = CPanel::clientHeight + 13;
    static constexpr int minimumWidth = 133;
    static constexpr int maximumWidth = 707;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void PrepareLeftPress() override;

private:
    void startUp(Options& options);
    // Joins the other copies and publishes the title, before the engine opens its port: a
    // copy that asks for a busy device must be found by the one that holds it.
    void joinCopies(const Options& options);
    void receiveFromCopies();
    // Keys and presses for this window, before any of its controls: true when consumed.
    bool preTranslateKey(QKeyEvent& key);
    bool isForThisWindow(QObject* receiver) const;
    void focusColorButton();
    void applyHeight(int height);
    void setBackgroundFromScheme();
    bool shutDown();
    // Collects what the steps posted, while playing.
    void collectPosts();
    void handleEngineMessage(const platform::BusMessage& message);
    // Tries to take the lost lender's device over again a little later, `triesLeft` times.
    void retakePort(int triesLeft);
    static constexpr int takeOverTries = 40;
    static constexpr int takeOverRetryMs = 250;

    // Destroyed last to first: the panel and its controls go first, the engine (and with it
    // the timer) before the setup it reads.
    CSetupDoc doc;
    CSetupEditor editor;
    CopiesBus bus{*this};
    QSocketNotifier* busNotifier = nullptr;
    std::string aloneBecause;  // why this copy could not join the others; empty when it did
    std::unique_ptr<EngineKit> kit;
    PlatformFileDialogs fileDialogs;
    std::unique_ptr<SetupFiles> files;
    std::unique_ptr<CMenuBar> menuBar_;
    std::unique_ptr<CPanel> panel_;
    Color background = 0;
    QPointer<QPushButton> colorButton_;
    int postTimer = 0;
    // Counts the stops: a step shown late belongs to the playback it was posted in.
    std::uint64_t playbackRun = 0;
    std::int64_t lastStepHeardNs = 0;
    std::uint8_t initialised = 0;
    int windowHeight = normalHeight;
    // While a key or a mouse release is handled: whether Ctrl was down with it.
    std::optional<bool> ctrlWithKey;
    // The desktop's registration of the program, done beside the window; waited for at the end.
    std::future<void> association;
    // Goes first, before the panel the caption is drawn in the colours of.
    std::unique_ptr<CMainCaption> caption_;
};
