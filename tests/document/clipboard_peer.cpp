// Another running copy for the clipboard tests, on whatever display it is given.
//   clipboard_peer copy   puts the test measure on the clipboard in both layouts, prints "ready"
//                         and keeps the clipboard until its standard input closes
//   clipboard_peer paste  prints what availableClipboardFormat reports, then the layout and the
//                         bytes (hex) that take() gives, or "none"
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "clipboard_measure.h"
#include "document/system_clipboard.h"

namespace {

int copy(QApplication& app, SystemClipboard& clipboard) {
    const CMeasure measure = clipboardTestMeasure();
    if (!clipboard.put(encodeMeasureClipboard(measure, MeasureLayout::current),
                       encodeMeasureClipboard(measure, MeasureLayout::older))) {
        std::puts("refused");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    // The data are handed over from this program's event loop while it runs.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            app.quit();
        }
    });
    QTimer::singleShot(60'000, &app, [&app] { app.exit(2); });
    return QApplication::exec();
}

int paste(const SystemClipboard& clipboard) {
    std::printf("%d\n", clipboard.availableClipboardFormat());
    const std::optional<ClipboardMeasure> taken = clipboard.take();
    if (!taken) {
        std::puts("none");
        return 0;
    }
    std::printf("%d\n", static_cast<int>(taken->layout));
    for (std::uint8_t b : taken->bytes) {
        std::printf("%02x", b);
    }
    std::puts("");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "copy") != 0 && std::strcmp(argv[1], "paste") != 0)) {
        std::fputs("usage: clipboard_peer copy|paste\n", stderr);
        return 64;
    }
    QApplication app(argc, argv);
    SystemClipboard clipboard;
    clipboard.registerClipboardFormats();
    return std::strcmp(argv[1], "copy") == 0 ? copy(app, clipboard) : paste(clipboard);
}
