/*
 * Combines the page's own state with the sign-in state into what the screen shows.
 */
#include "features/auth/model/login_view.hpp"

#include "features/auth/widget/login_page_texts.hpp"

namespace quillon {

LoginView LoginView::of(const LoginPageState& page, const AuthState& auth) {
    const auto* out = auth.as<AuthSignedOut>();
    // A local error hides the sign-out message; without either there is none.
    return {page.opening ? login_page_texts::opening : login_page_texts::signIn, page.opening,
            page.localError ? page.localError : out ? out->message : std::nullopt};
}

}  // namespace quillon
