#pragma once

#include <QString>

namespace quillon {

// A decimal port from 1 to 65535, without sign, blanks or leading zeros.
bool isPort(const QString& text);

// An http, https or ftp link with a dotted IPv4 address or a host name whose
// last label has two letters or more; blanks around it and capitals are
// allowed. Runs in time linear in the text and constant stack.
bool isUrl(const QString& text);

}  // namespace quillon
