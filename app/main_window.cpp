#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QTimerEvent>
#include <cstdlib>
#include <ctime>
#include <future>

#include "app/about_box.h"
#include "app/main_window_caption.h"
#include "controls/utilities.h"
#include "document/control_ids.h"
#include "document/edit_command_ids.h"
#include "document/file_commands.h"
#include "document/menu_accelerators.h"
#include "document/new_setup.h"
#include "document/setup_file_io.h"
#include "document/timer_setting.h"
#include "engine/messages.h"
#include "model/shared_value.h"
#include "platform/core/clock.h"
#include "platform/core/runtime_dir.h"
#include "platform/gui/artwork.h"
#include "platform/gui/dropped_files.h"
#include "platform/gui/file_association.h"

namespace {

// Every message posted to the window, its engine's and other copies', reaches the engine on the
// window thread as one of these.
class EngineMessageEvent final : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    explicit EngineMessageEvent(platform::BusMessage m) : QEvent(type()), message(std::move(m)) {}
    const platform::BusMessage message;
};

constexpr const char* masterMessage =
    "This is the   +      .  .    +  .   .\nThrumbleworx    +   .      .   +\nMIDI Master!   . "
    " .      +  .     +\nClose not     +     .     .       .  . \nthis one until    .  +      + "
    " .\nothers of this type   +  .     .\nhave themselves been     .   .\nterminated.  +  .  . "
    "   .    +  .";

// How often the window collects what the steps posted while playing.
constexpr int collectIntervalMs = 10;
// A step is shown at most this long after it was posted, whatever its time stamp says.
constexpr std::int64_t maxShowDelayMs = 1000;

}  // namespace

CMainDlg::CMainDlg(Options options) {
    setWindowIcon(platform::programIcon());
    setAcceptDrops(true);
    SetRightPressForwarded(true);
    SetEditor(&editor);
    startUp(options);
    qApp->installEventFilter(this);
}

CMainDlg::~CMainDlg() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    SetEditor(nullptr);
    if (kit) {
        kit->output().setShareListener(nullptr);
    }
    // The timer first: no step may read the setup while the window goes.
    if (kit) {
        kit->timer().stop();
    }
}

void CMainDlg::startUp(Options& options) {
    applyHeight(normalHeight);
    ResizeClient(maximumWidth, normalHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // The engine is made before the panel, because the menu bar the panel places plays
    // through it; its wiring opens "MIDI Mapper" and tells the other copies.
    joinCopies(options);
    options.engine.bus = &bus;
    kit = EngineKit::make(doc, *this, std::move(options.engine));
    kit->output().setShareListener(this);
    files = std::make_unique<SetupFiles>(doc, *this, fileDialogs);
    menuBar_ = std::make_unique<CMenuBar>(doc, editor, kit->engine(), kit->timer(), *files);
    menuBar_->setWindowCommands([this](int id) {
        switch (id) {
            case CMD_CHANGE_COLOR:
                changeColor();
                break;
            case CMD_ABOUT:
                ShowAboutBox(this, panel_->GetScheme());
                break;
            case ID_EXIT_PROGRAM:
                close();
                break;
            default:
                break;
        }
    });

    panel_ = std::make_unique<CPanel>();
    panel_->Build(this, &doc, menuBar_.get());
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Color base = options.baseColor.value_or(0);
    if (!options.baseColor) {
        const int blue = std::rand() % 256;
        const int green = std::rand() % 256;
        const int red = std::rand() % 256;
        base = platform::Rgb(red, green, blue);
    }
    panel_->Recolor(base);
    setBackgroundFromScheme();
    SetDefaultCursor(platform::loadCursorResource("NOCUR"));
    if (!aloneBecause.empty()) {
        panel_->SetStatusText("Playing alone: " + aloneBecause);
    }

    // "C": the colour button, Enter's default, and the window's usual keyboard focus. It lies
    // below the panel and the status field, out of sight.
    colorButton_ = new QPushButton(QStringLiteral("C"), this);
    colorButton_->setGeometry(0, 241, 21, 21);
    colorButton_->setFlat(true);
    connect(colorButton_, &QPushButton::clicked, this, [this] { changeColor(); });
    fileDialogs.setMainWindow(this, colorButton_);
    focusColorButton();

    editor.attach(panel_.get(), &doc, this, &kit->engine());
    editor.setUndoSnapshot(&menuBar_->editCommands());
    bus.broadcast(MSG_REOPEN_PORT, 0, 0);
    menuBar_->attach();
    doc.modified = 0;
    editor.updateVisibleColumns();
    if (options.registerFileAssociation) {
        // Its files and the desktop's caches take a while on a first start: the window does
        // not wait for them.
        association = std::async(std::launch::async, [] { platform::registerFileAssociation(); });
    }
    doc.title = titleBeforeAnyFile;
    if (options.file) {
        files->openFromPath(*options.file);
    } else {
        newSetup(doc, editor);
    }
    loadTimerSetting(doc, kit->timer());
    if (PaintedCaptionWanted(options.paintedCaption)) {
        caption_ = std::make_unique<CMainCaption>(*this);
    }
    showTitle(doc);
    initialised = 1;
}

void CMainDlg::joinCopies(const Options& options) {
    if (!options.joinCopies) {
        return;
    }
    std::string folder = options.copiesFolder;
    if (folder.empty()) {
        folder = platform::userRuntimeDir().value_or(std::string{});
    }
    if (folder.empty()) {
        aloneBecause = "no private runtime folder";
        return;
    }
    if (!bus.join(folder, &aloneBecause)) {
        return;
    }
    aloneBecause.clear();
    bus.socket()->publishTitle(windowTitle().isEmpty() ? std::string(titleBeforeAnyFile)
                                                       : windowTitle().toStdString());
    busNotifier = new QSocketNotifier(bus.socket()->fd(), QSocketNotifier::Read, this);
    connect(busNotifier, &QSocketNotifier::activated, this, [this] { receiveFromCopies(); });
    // A busy copy's full queue gets what it refused a little later, in order.
    auto* resend = new QTimer(this);
    resend->setInterval(5);
    connect(resend, &QTimer::timeout, this, [this, resend] {
        bus.socket()->resendPending();
        if (!bus.socket()->hasPending()) {
            resend->stop();
        }
    });
    bus.setPendingNotice([resend] {
        if (!resend->isActive()) {
            resend->start();
        }
    });
}

void CMainDlg::receiveFromCopies() {
    // Queued behind what was posted before, so every message is handled in arrival order.
    for (platform::BusMessage& m : bus.socket()->receive()) {
        QCoreApplication::postEvent(this, new EngineMessageEvent(std::move(m)));
    }
}

void CMainDlg::applyHeight(int height) {
    windowHeight = height;
    SetClientSizeLimits({minimumWidth, height}, {maximumWidth, height});
}

void CMainDlg::setBackgroundFromScheme() {
    background = panel_->GetScheme().face;
    SetBackgroundColor(platform::ToQColor(background));
}

void CMainDlg::focusColorButton() {
    if (colorButton_) {
        colorButton_->setFocus(Qt::OtherFocusReason);
    }
}

void CMainDlg::PrepareLeftPress() {
    focusColorButton();
}

void CMainDlg::changeColor() {
    const Color chosen = PickColor(panel_->GetScheme(), this);
    if (chosen == background) {
        return;
    }
    panel_->Recolor(chosen);
    setBackgroundFromScheme();
    update();
    editor.updateVisibleColumns();
    doc.modified = 1;
    showTitle(doc);
}

void CMainDlg::toggleStatusField() {
    const int modified = doc.modified;
    if (isStatusFieldShown()) {
        applyHeight(normalHeight);
    } else {
        applyHeight(statusShownHeight);
        panel_->SetStatusText(std::to_string(doc.cpuTicksPerMs));
    }
    ResizeClient(width(), windowHeight);
    doc.modified = modified;
}

// ---- keys and presses ----

bool CMainDlg::isForThisWindow(QObject* receiver) const {
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget != nullptr && widget->window() == this &&
           qobject_cast<const QMenu*>(widget) == nullptr &&
           QApplication::activeModalWidget() == nullptr;
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && isForThisWindow(watched)) {
        // The play button acts on the release. Ctrl as it was with it, until the release has
        // been handled: on a busy machine that may be after Ctrl has been let go.
        ctrlWithKey = static_cast<QMouseEvent&>(*event).modifiers().testFlag(Qt::ControlModifier);
        QMetaObject::invokeMethod(
            this, [this] { ctrlWithKey.reset(); }, Qt::QueuedConnection);
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            break;
        default:
            return false;
    }
    if (!isForThisWindow(watched)) {
        return false;
    }
    if (event->type() != QEvent::KeyRelease && panel_ && panel_->GetMeasurePopup().IsOpen()) {
        panel_->GetMeasurePopup().Close();
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // Alt alone does nothing.
        if (key.key() == Qt::Key_Alt) {
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            return preTranslateKey(key);
        }
    }
    return false;
}

bool CMainDlg::preTranslateKey(QKeyEvent& key) {
    const int k = key.key();
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (k == Qt::Key_Space) {
        if (!key.isAutoRepeat()) {
            MToggleButton& play = panel_->GetPlayButton();
            play.SetState(play.GetState() != 0 ? 0 : 1);
            // Ctrl as it was with this Space: on a busy machine the key may be handled after
            // Ctrl has been let go.
            ctrlWithKey = modifiers.testFlag(Qt::ControlModifier);
            engine().togglePlayback();
            ctrlWithKey.reset();
            collectPosts();
        }
        return true;
    }
    if (k >= Qt::Key_1 && k <= Qt::Key_8 && modifiers == Qt::NoModifier) {
        if (engine().isPlaying() && QApplication::focusWidget() == colorButton_) {
            engine().jumpPlayback(k - Qt::Key_1);
            return true;
        }
        return false;
    }
    if (k == Qt::Key_F2) {
        if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            toggleStatusField();
        }
        return true;
    }
    if (const int command = acceleratorCommand(k, key.modifiers())) {
        menuBar_->OnCommand(command);
        collectPosts();
        return true;
    }
    if (k == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        close();
        return true;
    }
    // Enter is the "C" button's, unless a text field takes it as the end of its text.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) &&
        qobject_cast<QLineEdit*>(QApplication::focusWidget()) == nullptr) {
        changeColor();
        return true;
    }
    return false;
}

// ---- the engine's window ----

bool CMainDlg::event(QEvent* e) {
    if (e->type() == EngineMessageEvent::type()) {
        handleEngineMessage(static_cast<const EngineMessageEvent&>(*e).message);
        collectPosts();
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress) {
        const bool handled = CPanelHost::event(e);
        collectPosts();  // a press on the play button may have started playback
        return handled;
    }
    if (e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == postTimer) {
        collectPosts();
        return true;
    }
    return CPanelHost::event(e);
}

void CMainDlg::handleEngineMessage(const platform::BusMessage& m) {
    // A step is shown when it sounds: its due instant plus the output's latency. The measure
    // mark of a new measure follows the step that began it.
    const bool shownWhenHeard =
        m.message == MSG_STEP_DONE || (m.message == MSG_SHOW_MEASURE && m.second != -1);
    if (shownWhenHeard) {
        if (m.message == MSG_STEP_DONE) {
            lastStepHeardNs = m.second + kit->output().latencyNs(loadShared(doc.midiOut.handle));
        }
        const std::int64_t now =
            kit->clock() != nullptr ? kit->clock()->monotonicNs() : platform::monotonicNs();
        const std::int64_t waitMs = (lastStepHeardNs - now) / 1'000'000;
        if (waitMs >= 1 && waitMs <= maxShowDelayMs) {
            // Dropped if playback stopped meanwhile: it belongs to the playback that ended.
            QTimer::singleShot(static_cast<int>(waitMs), Qt::PreciseTimer, this,
                               [this, m, run = playbackRun] {
                                   if (run == playbackRun) {
                                       engine().handleMessage(m);
                                   }
                               });
            return;
        }
    }
    engine().handleMessage(m);
}

void CMainDlg::collectPosts() {
    if (!kit) {
        return;
    }
    const std::size_t delivered = engine().deliverPosts();
    if (engine().isPlaying()) {
        if (postTimer == 0) {
            postTimer = startTimer(collectIntervalMs, Qt::PreciseTimer);
        }
    } else if (postTimer != 0 && delivered == 0) {
        killTimer(postTimer);
        postTimer = 0;
    }
}

void CMainDlg::post(int message, std::intptr_t first, std::intptr_t second) {
    QCoreApplication::postEvent(
        this, new EngineMessageEvent(platform::busMessage(message, first, second)));
}

void CMainDlg::borrowersChanged(platform::MidiOutHandle handle, int borrowers) {
    QMetaObject::invokeMethod(
        this, [this, handle, borrowers] { engine().borrowersChanged(handle, borrowers); },
        Qt::QueuedConnection);
}

void CMainDlg::borrowedPortLost(platform::MidiOutHandle handle) {
    QMetaObject::invokeMethod(
        this,
        [this, handle] {
            engine().borrowedPortLost(handle);
            if (!engine().takeOverPort()) {
                retakePort(takeOverTries);
            }
        },
        Qt::QueuedConnection);
}

void CMainDlg::retakePort(int triesLeft) {
    if (triesLeft <= 0) {
        return;  // the device stayed busy: the copy plays to nothing, as after a failed open
    }
    QTimer::singleShot(takeOverRetryMs, this, [this, triesLeft] {
        if (!engine().takeOverPort()) {
            retakePort(triesLeft - 1);
        }
    });
}

void CMainDlg::setStatusText(const std::string& t) {
    if (panel_) {
        panel_->SetStatusText(t);
    }
}

void CMainDlg::setPlayingLight(int strip, bool on) {
    if (panel_ && strip >= 0 && strip < samplesPerMeasureMax) {
        panel_->GetStrip(strip).SetPlayingLight(on);
    }
}

void CMainDlg::setPlayingMeasure(int measure) {
    if (panel_) {
        panel_->GetMeasureSelector().SetPlayingMeasure(measure);
    }
}

void CMainDlg::setPlayButtonState(int state) {
    if (state == 0) {
        ++playbackRun;
    }
    if (panel_) {
        panel_->GetPlayButton().SetState(state);
    }
}

void CMainDlg::showNote(const std::string& t) {
    ShowNote(t);
}

bool CMainDlg::isCtrlDown() {
    return ctrlWithKey.value_or(IsCtrlDown());
}

// ---- the settings file's window ----

WindowPlacement CMainDlg::windowPlacement() const {
    return {panel_->GetScheme().baseColor, static_cast<std::int32_t>(pos().x()),
            static_cast<std::int32_t>(pos().y())};
}

void CMainDlg::refreshAfterRead(CSetupDoc& d, const SetupFileContents& read) {
    engine().choosePortAfterRead(read.fileVersion);
    editor.setTempoUnit(d.tempoUnit);
    editor.setTempo(d.tempoBpm);
    editor.setVolume(d.volume);
    editor.setTranspose(d.transpose);
    editor.setMute(d.mute);
    panel_->GetMeasurePopup().Close();
    // Rebuilt out of sight: the window paints again once everything is in place.
    setUpdatesEnabled(false);
    panel_->SetColumnCount(d.measureLength);
    editor.setEditMeasure(d.editMeasure);
    // A position stored on another screen layout is not used: the window stays where it is.
    const QRect stored(read.windowLeft, read.windowTop, width(), height());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(stored)) {
            move(read.windowLeft, read.windowTop);
            break;
        }
    }
    panel_->Recolor(read.baseColor);
    setBackgroundFromScheme();
    showTitle(d);
    setUpdatesEnabled(true);
    editor.updateVisibleColumns();
    d.modified = 0;
}

void CMainDlg::showTitle(const CSetupDoc& d) {
    setWindowTitle(QString::fromStdString(d.title));
    if (bus.socket() != nullptr) {
        bus.socket()->publishTitle(d.title);
    }
    if (caption_) {
        caption_->TitleSet();
    }
}

// ---- size, place, drops ----

void CMainDlg::resizeEvent(QResizeEvent* e) {
    CPanelHost::resizeEvent(e);
    if (!initialised || isMinimized() || !panel_) {
        return;
    }
    editor.updateVisibleColumns();
    // Only a width the user dragged is a change of the setup; the program's own resizes (a
    // file read, Expand Visible, the status field) are not.
    if (e->oldSize().isValid() && e->oldSize().width() != e->size().width() &&
        !panel_->TakeRequestedWidth(e->size().width())) {
        doc.modified = 1;
    }
}

void CMainDlg::moveEvent(QMoveEvent* e) {
    CPanelHost::moveEvent(e);
    if (panel_ && panel_->GetMeasurePopup().IsOpen()) {
        panel_->GetMeasurePopup().Close();
    }
}

void CMainDlg::changeEvent(QEvent* e) {
    CPanelHost::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized() && panel_ &&
        panel_->GetMeasurePopup().IsOpen()) {
        panel_->GetMeasurePopup().Close();
    }
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* e) {
    if (platform::droppedFile(e->mimeData())) {
        e->acceptProposedAction();
    }
}

void CMainDlg::dropEvent(QDropEvent* e) {
    const auto file = platform::droppedFile(e->mimeData());
    if (!file) {
        return;
    }
    e->acceptProposedAction();
    // After the drop has returned: a question asked inside it would hold up the file manager.
    QMetaObject::invokeMethod(
        this, [this, path = *file] { files->openFromPath(path); }, Qt::QueuedConnection);
}

// ---- shutdown ----

void CMainDlg::closeEvent(QCloseEvent* e) {
    if (!shutDown()) {
        e->ignore();
        return;
    }
    e->accept();
}

bool CMainDlg::shutDown() {
    CPlayEngine& eng = engine();
    // The master is a playing copy whose device other copies borrow: closing it would silence
    // them. A copy on a device of its own (every JACK and ALSA port) closes freely.
    if (eng.isPlaying() && doc.ownsPort != 0 && doc.midiOut.shareCount > 1 &&
        bus.broadcast(MSG_NULL, 0, 0) > 1) {
        ShowNote(masterMessage);
        return false;
    }
    if (doc.modified != 0 && !files->confirmDiscard()) {
        return false;
    }
    const bool wasPlaying = eng.isPlaying();
    kit->timer().stop();
    // The notes that sound now would hang on the device once the port is gone: stopping ends
    // them, each, and with All notes off on the loop's channel, which a stopped copy sends alone.
    if (wasPlaying) {
        eng.stopPlayback();
    } else {
        eng.allNotesOff(loadShared(doc.midiOut.channel));
    }
    eng.releasePort();
    return true;
}
