#pragma once

#include "core/app_info/app_info.hpp"

namespace quillon::test {

// The application info of a test: the given record, ready at once.
class FixedAppInfo : public AppInfo {
public:
    FixedAppInfo(Container& c, AppInfoEntity entity) : AppInfo(c), m_entity(std::move(entity)) {}

protected:
    FallibleFlow<AppInfoEntity> build() override { co_return m_entity; }

private:
    AppInfoEntity m_entity;
};

}  // namespace quillon::test
