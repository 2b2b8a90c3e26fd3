/*
 * Picks the first usable local file out of drop data and gives its name in the file system's own
 * byte encoding.
 */
#include "platform/gui/dropped_files.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace platform {

std::optional<std::string> droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            return QFile::encodeName(url.toLocalFile()).toStdString();
        }
    }
    return std::nullopt;
}

}  // namespace platform
