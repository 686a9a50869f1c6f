#include "features/connection/data/connection_repository.hpp"

namespace quillon {

// Placeholder until the engine-backed repository lands; weak, so its
// definition takes over without a clash. Only an override can be made here.
__attribute__((weak)) ConnectionRepository& connectionRepositoryProvider(Container& c) {
    return c.get<ConnectionRepository>();
}

}  // namespace quillon
