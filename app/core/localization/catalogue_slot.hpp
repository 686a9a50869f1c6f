#pragma once

#include <memory>
#include <mutex>

namespace quillon {

// A namespace object of the catalogue: created on first access, then kept for
// the life of its owner. Safe to read from several threads.
template <class T>
class CatalogueSlot {
public:
    template <class Make>
    const T& get(Make&& make) const {
        std::call_once(m_once, [&] { m_value = make(); });
        return *m_value;
    }

private:
    mutable std::once_flag m_once;
    mutable std::unique_ptr<const T> m_value;
};

}  // namespace quillon
