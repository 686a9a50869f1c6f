#pragma once

#include "core/http_client/app_http_client.hpp"
#include "core/model/failure.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace quillon::test {

inline const QString kAgent = QStringLiteral("Quillon/1.0.0 (test)");

// The HTTP error a call ended with; a test failure when it ended otherwise.
inline HttpError httpErrorOf(QCoro::Task<HttpResponse>&& task) {
    try {
        await(std::move(task));
    } catch (const FailureException& e) {
        if (const auto* error = e.failure().as<HttpError>()) return *error;
        ADD_FAILURE() << "not an HTTP error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "the request succeeded";
    return {};
}

// Clients whose retries wait nothing: the delays they asked for are recorded.
class RecordedRetriesTest : public ::testing::Test {
protected:
    using Waits = std::vector<std::chrono::milliseconds>;

    HttpClientOptions options() {
        HttpClientOptions o;
        o.sleep = [this](std::chrono::milliseconds d) -> QCoro::Task<> {
            waits.push_back(d);
            co_return;
        };
        return o;
    }

    Waits waits;
    TempHome home;
};

}  // namespace quillon::test
