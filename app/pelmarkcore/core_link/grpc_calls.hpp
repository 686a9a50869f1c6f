#pragma once

#include "core/model/grpc_error.hpp"
#include "core/model/result.hpp"
#include "core/model/stream.hpp"
#include "core/utils/loop_relay.hpp"
#include "pelmarkcore/core_link/call_threads.hpp"

#include <google/protobuf/message.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/support/async_unary_call.h>
#include <grpcpp/support/status.h>
#include <grpcpp/support/sync_stream.h>

#include <coroutine>
#include <map>
#include <memory>
#include <optional>
#include <string>

// gRPC calls driven from the UI thread: a unary call is started on a thread
// of the call threads and ends on the thread that reads the calls' completion
// queue, a stream is read on a thread of its own, and what they give comes
// back to the caller's event loop.
namespace quillon::grpc_calls {

// Metadata sent with every call: name and value.
using CallMetadata = std::map<std::string, std::string>;

GrpcError toGrpcError(const grpc::Status& status);

// An enumeration number the library does not know reads as the
// enumeration's value 0, in the message and every message inside it.
void readUnknownEnumsAsZero(google::protobuf::Message& message);

std::shared_ptr<grpc::ClientContext> makeContext(const CallMetadata& metadata);

template <class Stub, class Request, class Response>
using AsyncUnaryMethod = std::unique_ptr<grpc::ClientAsyncResponseReader<Response>> (Stub::*)(
    grpc::ClientContext*, const Request&, grpc::CompletionQueue*);

template <class Stub, class Request, class Message>
using StreamMethod = std::unique_ptr<grpc::ClientReader<Message>> (Stub::*)(grpc::ClientContext*,
                                                                            const Request&);

// A unary call, alive from its start until it ends: then, on the thread that
// read the answer from the queue, it leaves the outcome with the awaiter, resumes it on
// the awaiting thread's event loop, and is gone.
template <class Response>
class PendingUnary final : public CallThreads::Completion {
public:
    PendingUnary(const CallMetadata& metadata, std::shared_ptr<LoopRelay> relay,
                 std::coroutine_handle<> waiting, std::optional<Result<Response>>& outcome)
        : m_relay(std::move(relay)), m_waiting(waiting), m_outcome(outcome) {
        for (const auto& [name, value] : metadata) m_context.AddMetadata(name, value);
    }

    grpc::ClientContext& context() override { return m_context; }

    template <class Stub, class Request>
    void begin(Stub& stub, AsyncUnaryMethod<Stub, Request, Response> method, const Request& request,
               grpc::CompletionQueue& queue) {
        m_reader = (stub.*method)(&m_context, request, &queue);
        m_reader->StartCall();
        // The call may end, and this go, before Finish returns.
        m_reader->Finish(&m_response, &m_status, tag());
    }

    void notStarted(const grpc::Status& why) noexcept override {
        m_status = why;
        finished();
    }

    void finished() noexcept override {
        try {
            if (m_status.ok()) {
                readUnknownEnumsAsZero(m_response);
                m_outcome = std::move(m_response);
            } else {
                m_outcome = fail(toGrpcError(m_status));
            }
        } catch (...) {
            m_outcome = fail(currentFailure().first);
        }
        const auto relay = std::move(m_relay);
        const auto waiting = m_waiting;
        // The call goes here, before the awaiter can resume.
        delete this;
        relay->post([waiting] { waiting.resume(); });
    }

private:
    std::shared_ptr<LoopRelay> m_relay;
    std::coroutine_handle<> m_waiting;
    std::optional<Result<Response>>& m_outcome;
    grpc::ClientContext m_context;
    Response m_response;
    grpc::Status m_status;
    // Lives in the call's memory: goes before the context.
    std::unique_ptr<grpc::ClientAsyncResponseReader<Response>> m_reader;
};

// Hands the call over to be started and suspends the awaiting coroutine
// until it ends.
template <class Stub, class Request, class Response>
class UnaryAwaiter {
public:
    UnaryAwaiter(std::shared_ptr<Stub> stub, AsyncUnaryMethod<Stub, Request, Response> method,
                 Request request, CallMetadata metadata)
        : m_stub(std::move(stub)),
          m_method(method),
          m_request(std::move(request)),
          m_metadata(std::move(metadata)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> waiting) {
        try {
            auto call = std::make_unique<PendingUnary<Response>>(m_metadata, LoopRelay::current(),
                                                                 waiting, m_outcome);
            PendingUnary<Response>& pending = *call;
            // The awaiter lives until the call's end resumes the coroutine,
            // so the starting thread may read the stub and the request.
            const bool started = CallThreads::instance().startAsync(
                pending, [this, &pending](grpc::CompletionQueue& queue) {
                    pending.begin(*m_stub, m_method, m_request, queue);
                });
            if (started) {
                // Its end owns it from here; it may be gone already.
                (void)call.release();
                return true;
            }
            m_outcome = fail(GrpcError{int(grpc::StatusCode::CANCELLED),
                                       QStringLiteral("the application is ending")});
        } catch (...) {
            m_outcome = fail(currentFailure().first);
        }
        return false;
    }
    Result<Response> await_resume() { return std::move(*m_outcome); }

private:
    std::shared_ptr<Stub> m_stub;
    AsyncUnaryMethod<Stub, Request, Response> m_method;
    Request m_request;
    CallMetadata m_metadata;
    std::optional<Result<Response>> m_outcome;
};

// One unary call: the decoded response, or the call's GrpcError. `method` is
// the stub's `PrepareAsync…` form of the call.
template <class Stub, class Request, class Response>
Fallible<Response> unary(std::shared_ptr<Stub> stub,
                         AsyncUnaryMethod<Stub, Request, Response> method, Request request,
                         CallMetadata metadata) {
    UnaryAwaiter<Stub, Request, Response> call(std::move(stub), method, std::move(request),
                                               std::move(metadata));
    Result<Response> result = co_await call;
    co_return result;
}

// A server stream: each listener opens its own call, which sends `request`
// and delivers every message on the listener's event loop, in order. The
// engine ending the call ends the stream (`done`); a failed call gives one
// error event (a GrpcError) and then ends it. Ending the subscription cancels
// the call, and nothing more is delivered.
template <class Stub, class Request, class Message>
Stream<Message> serverStream(std::shared_ptr<Stub> stub,
                             StreamMethod<Stub, Request, Message> method, Request request,
                             CallMetadata metadata) {
    return Stream<Message>([stub, method, request = std::move(request),
                            metadata = std::move(metadata)](StreamSink<Message> sink) {
        auto context = makeContext(metadata);
        auto relay = LoopRelay::current();
        // Touched on the listener's thread only.
        auto listening = std::make_shared<bool>(true);
        auto sinkPtr = std::make_shared<const StreamSink<Message>>(std::move(sink));
        auto read = [stub, method, request, context, relay, listening, sinkPtr] {
            std::optional<grpc::Status> status;
            try {
                auto reader = ((*stub).*method)(context.get(), request);
                for (auto message = std::make_shared<Message>(); reader->Read(message.get());
                     message = std::make_shared<Message>()) {
                    readUnknownEnumsAsZero(*message);
                    relay->post([listening, sinkPtr, message] {
                        if (*listening && sinkPtr->data) sinkPtr->data(*message);
                    });
                }
                status = reader->Finish();
            } catch (...) {
                status = grpc::Status(grpc::StatusCode::INTERNAL, "the stream could not be read");
            }
            relay->post([listening, sinkPtr, status = *status] {
                if (!*listening) return;
                if (!status.ok() && sinkPtr->error) sinkPtr->error(toGrpcError(status), {});
                if (!*listening) return;  // the error handler may have cancelled
                *listening = false;
                if (sinkPtr->done) sinkPtr->done();
            });
        };
        CallThreads::instance().start(context, std::move(read));
        return Subscription([listening, context] {
            if (!*listening) return;
            *listening = false;
            context->TryCancel();
        });
    });
}

}  // namespace quillon::grpc_calls
