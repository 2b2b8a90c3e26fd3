#pragma once

#include <optional>
#include <string>

class QMimeData;

namespace platform {

// The file a drop brings: the first local file among the dropped items (addresses of other
// machines and other kinds of data are not files), as the file system names it. Nothing when
// the drop holds no local file. A window accepts a drag when this gives a file; it opens the
// file only after the drop has returned, so that the program that dragged is not held up by
// any question the open asks.
std::optional<std::string> droppedFile(const QMimeData* data);

}  // namespace platform
