#pragma once

#include "core/router/page_factories.hpp"

namespace quillon {

// The page of each route that has its screen; the others show placeholders.
PageFactories appPages();

}  // namespace quillon
