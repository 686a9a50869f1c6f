#pragma once

#include "core/model/field_text.hpp"
#include "core/model/text_form.hpp"

namespace quillon {

// The text form of a profile row or of a change set to one: every column in
// table order. The type and the address have their own text, so the address
// never shows its query or user info.
template <class Row, class TypeText, class UrlText>
QString profileColumnsText(const char* record, const Row& r, TypeText typeText, UrlText urlText) {
    return recordText(record, {{"id", fieldText(r.id)},
                               {"type", typeText(r.type)},
                               {"active", fieldText(r.active)},
                               {"name", fieldText(r.name)},
                               {"url", urlText(r.url)},
                               {"lastUpdate", fieldText(r.lastUpdate)},
                               {"updateInterval", fieldText(r.updateInterval)},
                               {"upload", fieldText(r.upload)},
                               {"download", fieldText(r.download)},
                               {"total", fieldText(r.total)},
                               {"expire", fieldText(r.expire)},
                               {"webPageUrl", fieldText(r.webPageUrl)},
                               {"supportUrl", fieldText(r.supportUrl)},
                               {"populatedHeaders", fieldText(r.populatedHeaders)},
                               {"profileOverride", fieldText(r.profileOverride)},
                               {"userOverride", fieldText(r.userOverride)}});
}

}  // namespace quillon
