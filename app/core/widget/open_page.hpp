#pragma once

#include "core/utils/uri_utils.hpp"
#include "core/utils/url_opener.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/widget_task.hpp"

#include <QUrl>

namespace quillon {

// Opens a page in the browser on a view's press. Whether the browser took
// it is only logged: the view shows nothing for it.
inline void openPage(QObject* view, const HolderWatch& watch, QUrl page) {
    watch.act<UrlOpener>([&](UrlOpener& opener) {
        runFor(view, UriUtils::tryLaunch(opener, std::move(page)), [](bool) {});
    });
}

}  // namespace quillon
