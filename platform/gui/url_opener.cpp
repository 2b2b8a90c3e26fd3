/*
 * Sends address opening through a replaceable function held in one function-local static. When
 * that function is empty, QDesktopServices opens the address instead.
 */
#include "platform/gui/url_opener.h"

#include <QDesktopServices>
#include <utility>

namespace platform {

namespace {

UrlOpener& installedOpener() {
    static UrlOpener opener;
    return opener;
}

}  // namespace

bool openUrl(const QUrl& url) {
    if (const UrlOpener& opener = installedOpener()) {
        return opener(url);
    }
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener opener) {
    installedOpener() = std::move(opener);
}

}  // namespace platform
