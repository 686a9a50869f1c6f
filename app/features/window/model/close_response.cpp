/*
 * Maps the inputs to a response without carrying it out; a second close while the question is open
 * yields nothing instead of another question.
 */
#include "features/window/model/close_response.hpp"

namespace quillon {

CloseResponse closeResponse(bool rootMounted, ActionsAtClosing action, bool questionOpen) {
    if (!rootMounted) return CloseResponse::hide;
    switch (action) {
        case ActionsAtClosing::exit: return CloseResponse::exit;
        case ActionsAtClosing::hide: return CloseResponse::hide;
        case ActionsAtClosing::ask: break;
    }
    return questionOpen ? CloseResponse::nothing : CloseResponse::ask;
}

}  // namespace quillon
