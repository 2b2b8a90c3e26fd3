/*
 * Loads the program's built-in artwork from the Qt resource tree under :/artwork/. This covers
 * monochrome XBM bitmaps, cursors built from an XBM and its _mask.xbm twin, and the program icon
 * at several PNG sizes. Cursors are built once per name and kept in a function-local map for the
 * life of the process, so the pointers handed out stay valid.
 */
#include "platform/gui/artwork.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <map>
#include <memory>
#include <string>

namespace platform {

namespace {

QString artworkPath(std::string_view name, const char* suffix) {
    return QStringLiteral(":/artwork/") +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QString::fromLatin1(suffix);
}

std::optional<QBitmap> loadXbm(const QString& path) {
    QImage image;
    // The exists check lets a missing resource give nothing without asking the image reader to try
    // it.
    if (!QFile::exists(path) || !image.load(path, "XBM")) {
        return std::nullopt;
    }
    return QBitmap::fromImage(image, Qt::ThresholdDither);
}

// The hot spot is read from the XBM text itself: the image reader does not report it.
int xbmDefine(const QString& path, const char* field) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QString text = QString::fromLatin1(file.readAll());
    // Example: for the field x_hot the pattern matches a line such as "#define arrow_x_hot 3" and
    // yields 3; no match gives 0.
    const QRegularExpression re(
        QStringLiteral("#define\\s+\\w*_%1\\s+(\\d+)").arg(QString::fromLatin1(field)));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

std::optional<QBitmap> loadBitmapResource(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    return loadXbm(artworkPath(name, ".xbm"));
}

const QCursor* loadCursorResource(std::string_view name) {
    // Nothing is cached without a GUI application, so a call made after the application starts can
    // still load the cursor.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    // std::less<> lets find take the string_view directly, without building a std::string for the
    // lookup.
    static std::map<std::string, std::unique_ptr<QCursor>, std::less<>> cursors;
    if (auto it = cursors.find(name); it != cursors.end()) {
        return it->second.get();
    }
    std::unique_ptr<QCursor> cursor;
    const QString path = artworkPath(name, ".xbm");
    const std::optional<QBitmap> image = loadXbm(path);
    const std::optional<QBitmap> mask = loadXbm(artworkPath(name, "_mask.xbm"));
    if (image && mask && image->size() == mask->size()) {
        cursor = std::make_unique<QCursor>(*image, *mask, xbmDefine(path, "x_hot"),
                                           xbmDefine(path, "y_hot"));
    }
    const QCursor* result = cursor.get();
    // A failed load is stored as a null entry too, so a missing cursor is looked for once and the
    // same null is returned on every later call.
    cursors.emplace(std::string(name), std::move(cursor));
    return result;
}

std::span<const int> programIconSizes() {
    static constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QString programIconPath(int size) {
    return QStringLiteral(":/artwork/icon128_%1.png").arg(size);
}

QIcon programIcon() {
    QIcon icon;
    for (int size : programIconSizes()) {
        icon.addFile(programIconPath(size), QSize(size, size));
    }
    return icon;
}

}  // namespace platform
