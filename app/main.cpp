// thrumbleworx [FILE]: one running copy of the step sequencer, showing its main window.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <QStringList>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "app/main_window.h"

namespace {

// Qt gives up with a long message and an abort when it finds no display; say it in one line.
bool haveDisplay() {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// Qt ends the program with an abort and a page of advice when the display named cannot be
// reached; one line and exit status 1 say it. What Qt says while it starts is held back until
// it has started, so that line stands alone.
QStringList heldBack;

void sayWhenTheDisplayFails(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg && message.contains(QStringLiteral("platform plugin"))) {
        const char* display = std::getenv("DISPLAY");
        std::cerr << "thrumbleworx: cannot open the display" << (display ? " " : "")
                  << (display ? display : "") << "\n";
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        std::cerr << message.toLocal8Bit().constData() << "\n";
        std::abort();
    }
    heldBack << message;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{
        "Plays one looping setup of eight measures on one MIDI channel; run several copies "
        "side by side, one per channel.",
        "thrumbleworx"};
    cli.set_version_flag("--version", std::string("thrumbleworx ") + THRUMBLEWORX_VERSION);
    std::string file;
    cli.add_option("FILE", file, "settings file (.ozk) to open");
    bool paintedCaption = false;
    cli.add_flag("--painted-caption", paintedCaption,
                 "draw the window's caption in the panel's colours instead of the window "
                 "manager's");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        cli.exit(e);
        return 1;
    }
    if (!haveDisplay()) {
        std::cerr << "thrumbleworx: no display to show the window on (DISPLAY and WAYLAND_DISPLAY "
                     "are not set)\n";
        return 1;
    }

    qInstallMessageHandler(sayWhenTheDisplayFails);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : heldBack) {
        std::cerr << message.toLocal8Bit().constData() << "\n";
    }
    QApplication::setApplicationName(QStringLiteral("thrumbleworx"));
    CMainDlg::Options options;
    options.joinCopies = true;
    if (!file.empty()) {
        options.file = file;
    }
    options.paintedCaption = paintedCaption;
    CMainDlg window(std::move(options));
    window.show();
    return QApplication::exec();
}
