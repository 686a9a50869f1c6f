#pragma once

#include <QUrl>

namespace quillon {

// The pages of the service's web site that the screens link to, under the
// web address of the service's endpoints.
struct WebPages {
    QUrl base;

    QUrl site() const;
    QUrl terms() const;
    QUrl privacy() const;
    QUrl dataCollection() const;
    QUrl license() const;
    // The site's host, as the about screen names it.
    QString siteName() const { return base.host(); }
};

}  // namespace quillon
