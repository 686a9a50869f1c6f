/*
 * Converts the TLS tricks to and from JSON, to text and to a hash, as the "tls-tricks" part of
 * SingboxConfigOption. Ranges pass through rangeValue and readRange in JSON, while toString uses
 * their own format.
 */
#include "singbox/model/singbox_tls_tricks.hpp"

#include "core/model/text_form.hpp"
#include "singbox/model/json_fields.hpp"

namespace quillon {

using namespace json_fields;

Json SingboxTlsTricks::toJson() const {
    return Json{
        {"enable-fragment", enableFragment},
        {"fragment-size", rangeValue(fragmentSize)},
        {"fragment-sleep", rangeValue(fragmentSleep)},
        {"mixed-sni-case", mixedSniCase},
        {"enable-padding", enablePadding},
        {"padding-size", rangeValue(paddingSize)},
    };
}

// The switches do not relax the reading: with "enable-fragment" false, a missing "fragment-size"
// still throws. Ranges must be JSON strings, so a bare number 10 is refused as well.
SingboxTlsTricks SingboxTlsTricks::fromJson(const Json& json) {
    object(json, "tls-tricks");
    return SingboxTlsTricks{
        .enableFragment = readBool(json, "enable-fragment"),
        .fragmentSize = readRange(json, "fragment-size"),
        .fragmentSleep = readRange(json, "fragment-sleep"),
        .mixedSniCase = readBool(json, "mixed-sni-case"),
        .enablePadding = readBool(json, "enable-padding"),
        .paddingSize = readRange(json, "padding-size"),
    };
}

// Uses member names, not document keys, so this text cannot be fed back to fromJson.
QString SingboxTlsTricks::toString() const {
    return recordText("SingboxTlsTricks", {
                                              {"enableFragment", boolText(enableFragment)},
                                              {"fragmentSize", fragmentSize.format()},
                                              {"fragmentSleep", fragmentSleep.format()},
                                              {"mixedSniCase", boolText(mixedSniCase)},
                                              {"enablePadding", boolText(enablePadding)},
                                              {"paddingSize", paddingSize.format()},
                                          });
}

// Hashes the document form, so a member added to the struct but not to toJson would not affect the
// hash.
size_t qHash(const SingboxTlsTricks& tricks, size_t seed) {
    return hashOf(tricks.toJson(), seed);
}

}  // namespace quillon
