/*
 * Wraps Qt's system clipboard, in its Clipboard mode, for the program's private binary formats. A
 * format is only a name paired with a MIME type, so no state is kept here between calls. Every
 * function asks Qt anew and returns false or nothing when no QGuiApplication exists.
 */
#include "platform/gui/clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <memory>

namespace platform {

namespace {

QClipboard* systemClipboard() {
    return qGuiApp != nullptr ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* offered() {
    QClipboard* clipboard = systemClipboard();
    return clipboard != nullptr ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

}  // namespace

ClipboardFormat registerClipboardFormat(std::string_view name) {
    return ClipboardFormat{std::string(name), "application/x-" + std::string(name)};
}

bool putOnClipboard(std::span<const ClipboardBlock> blocks) {
    QClipboard* clipboard = systemClipboard();
    if (clipboard == nullptr) {
        return false;
    }
    // All blocks go into one QMimeData so that a single setMimeData offers them together; a second
    // block under the same type replaces the bytes of the first.
    auto data = std::make_unique<QMimeData>();
    for (const ClipboardBlock& block : blocks) {
        data->setData(QString::fromStdString(block.format.mimeType),
                      QByteArray(reinterpret_cast<const char*>(block.bytes.data()),
                                 static_cast<qsizetype>(block.bytes.size())));
    }
    const QMimeData* ours = data.get();
    // setMimeData takes ownership, hence release; the raw pointer is kept only to compare with
    // what the clipboard reports afterwards.
    clipboard->setMimeData(data.release(), QClipboard::Clipboard);
    // The window system may refuse us the clipboard (X11 reports it only as the owner that
    // follows); the clipboard then shows someone else's data, not ours.
    return clipboard->mimeData(QClipboard::Clipboard) == ours;
}

bool clipboardOffers(const ClipboardFormat& format) {
    const QMimeData* data = offered();
    return data != nullptr && data->hasFormat(QString::fromStdString(format.mimeType));
}

std::optional<std::vector<std::uint8_t>> takeFromClipboard(const ClipboardFormat& format) {
    const QMimeData* data = offered();
    const QString type = QString::fromStdString(format.mimeType);
    if (data == nullptr || !data->hasFormat(type)) {
        return std::nullopt;
    }
    const QByteArray bytes = data->data(type);
    // An empty transfer is reported as nothing, the same as data the owner would not hand over.
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace platform
