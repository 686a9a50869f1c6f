/*
 * Checks how errors become the title and detail shown to the user. A table pairs each error with
 * its expected presentation, and the next test covers the alert and short texts built from such a
 * pair. Two sample failures, one unexpected and one expected, show how a failure presents itself
 * or what it wraps. The last test checks that these traits survive once the failure is held as a
 * general Failure value.
 */
#include "core/model/error_presenter.hpp"

#include "core/http_client/http_error.hpp"
#include "core/model/failure_markers.hpp"
#include "core/model/grpc_error.hpp"
#include "gen/translations.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using P = FailurePresentation;

// A failure family kind that presents itself, with or without a wrapped error.
struct SampleUnexpected : UnexpectedFailure {
    QString toString() const { return QStringLiteral("SampleFailure.unexpected()"); }
    // These texts differ from the generic "Unexpected error", so the table shows whether the
    // failure's own presentation was used.
    P present(const Translations&) const {
        return {QStringLiteral("Sample failed"), QStringLiteral("own detail")};
    }
    // The defaulted comparison includes the base, and with it the wrapped error.
    bool operator==(const SampleUnexpected&) const = default;
};
struct SampleExpected : ExpectedFailure {
    QString toString() const { return QStringLiteral("SampleFailure.expected()"); }
    // Has no detail, which makes it the case where an alert's body is the title alone.
    P present(const Translations&) const {
        return {QStringLiteral("Sample refused"), std::nullopt};
    }
    bool operator==(const SampleExpected&) const = default;
};

// The message is the same for each kind, so whether it shows up as detail depends on the kind
// alone: the timeouts drop it and the others keep it.
HttpError http(HttpErrorKind kind) {
    return HttpError{kind, QStringLiteral("status 502 from https://x/sub"), {}, {}, {}};
}

TEST(ErrorPresenter, PairsEveryKindOfError) {
    const Translations t;
    const QString detail = QStringLiteral("status 502 from https://x/sub");
    // A gRPC error shows its message as detail; without one, its full text stands in, where code
    // 14 is spelled out as UNAVAILABLE. Cancelled and unknown HTTP errors share one title.
    const std::vector<std::pair<Failure, P>> cases{
        {http(HttpErrorKind::connectionTimeout), {"Connection timeout", std::nullopt}},
        {http(HttpErrorKind::sendTimeout), {"Connection timeout", std::nullopt}},
        {http(HttpErrorKind::receiveTimeout), {"Connection timeout", std::nullopt}},
        {http(HttpErrorKind::badCertificate), {"Bad certificate", detail}},
        {http(HttpErrorKind::badResponse), {"Bad response", detail}},
        {http(HttpErrorKind::connectionError), {"Connection error", detail}},
        {http(HttpErrorKind::cancelled), {"Unexpected connection error", detail}},
        {http(HttpErrorKind::unknown), {"Unexpected connection error", detail}},
        // An unexpected failure presents what it wraps, or itself when it wraps nothing.
        {SampleUnexpected{{http(HttpErrorKind::receiveTimeout), {}}},
         {"Connection timeout", std::nullopt}},
        {SampleUnexpected{{PlainError{"disk full"}, {}}},
         {"Unexpected error", QStringLiteral("disk full")}},
        {SampleUnexpected{}, {"Sample failed", QStringLiteral("own detail")}},
        {SampleExpected{}, {"Sample refused", std::nullopt}},
        {GrpcError{14, QStringLiteral("core is down")},
         {"Unexpected error", QStringLiteral("core is down")}},
        {GrpcError{14, std::nullopt},
         {"Unexpected error",
          QStringLiteral("gRPC Error (code: 14, codeName: UNAVAILABLE, message: null)")}},
        {PlainError{"boom"}, {"Unexpected error", QStringLiteral("boom")}},
    };
    for (const auto& [error, expected] : cases)
        EXPECT_EQ(ErrorPresenter::errorToPair(t, error), expected)
            << error.toString().toStdString();
}

TEST(ErrorPresenter, AlertOfAFailedActionAndShortForm) {
    const Translations t;
    const QString action = QStringLiteral("Failed to add profile");
    // The failed action takes the title's place and the error's own title moves into the body. If
    // there is a detail, it follows on a new line, as in the next check.
    EXPECT_EQ(ErrorPresenter::presentError(t, SampleExpected{}, action),
              (P{action, QStringLiteral("Sample refused")}));
    EXPECT_EQ(ErrorPresenter::presentError(t, http(HttpErrorKind::badResponse), action),
              (P{action, QStringLiteral("Bad response\nstatus 502 from https://x/sub")}));
    // The short form keeps the title and leaves the detail out.
    EXPECT_EQ(ErrorPresenter::presentShortError(t, http(HttpErrorKind::badResponse)),
              QStringLiteral("Bad response"));
}

TEST(FailureMarkers, AreSeenThroughTheFailureValue) {
    // The marker follows from the base struct and must still be readable when the concrete type is
    // hidden.
    EXPECT_EQ(Failure(SampleUnexpected{}).marker(), FailureMarker::unexpected);
    EXPECT_EQ(Failure(SampleExpected{}).marker(), FailureMarker::expected);
    // The inner braces fill the base's wrapped error; it comes back as a Failure that compares by
    // value.
    EXPECT_EQ(Failure(SampleUnexpected{{PlainError{"x"}, {}}}).wrappedError(),
              Failure(PlainError{"x"}));
}

}  // namespace
}  // namespace quillon
