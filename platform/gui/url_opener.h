#pragma once

#include <QUrl>
#include <functional>

namespace platform {

// Hands a web address to the desktop's browser (its handler for the address's scheme). True
// when the desktop took it; nothing says whether a page was shown after that.
bool openUrl(const QUrl& url);

// The way addresses are handed on, so that tests never start a browser.
using UrlOpener = std::function<bool(const QUrl& url)>;

// Puts `opener` in place of the desktop's; an empty one puts the desktop's back.
void setUrlOpener(UrlOpener opener);

}  // namespace platform
