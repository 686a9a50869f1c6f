#pragma once

#include "core/model/grpc_error.hpp"
#include "core/model/result.hpp"
#include "core/model/stream.hpp"
#include "pelmarkcore/core_interface/loop_relay.hpp"
#include "pelmarkcore/core_link/call_threads.hpp"

#include <google/protobuf/message.h>
#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>
#include <grpcpp/support/sync_stream.h>

#include <coroutine>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Blocking gRPC stubs driven from the UI thread: each call runs on a thread of
// its own and its outcome comes back to the caller's event loop.
namespace quillon::grpc_calls {

// Metadata sent with every call: name and value.
using CallMetadata = std::map<std::string, std::string>;

GrpcError toGrpcError(const grpc::Status& status);

// An enumeration number the library does not know reads as the
// enumeration's value 0, in the message and every message inside it.
void readUnknownEnumsAsZero(google::protobuf::Message& message);

std::shared_ptr<grpc::ClientContext> makeContext(const CallMetadata& metadata);

// Suspends the awaiting coroutine while `work` runs on a call thread, and
// resumes it on the awaiting thread's event loop with the result.
template <class T>
class OffThread {
public:
    OffThread(std::shared_ptr<grpc::ClientContext> context, std::function<T()> work)
        : m_context(std::move(context)), m_work(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto relay = LoopRelay::current();
        CallThreads::instance().start(m_context, [this, waiting, relay, work = std::move(m_work)] {
            auto value = std::make_shared<T>(work());
            relay->post([this, waiting, value] {
                m_value = std::move(*value);
                waiting.resume();
            });
        });
    }
    T await_resume() { return std::move(*m_value); }

private:
    std::shared_ptr<grpc::ClientContext> m_context;
    std::function<T()> m_work;
    std::optional<T> m_value;
};

template <class Stub, class Request, class Response>
using UnaryMethod = grpc::Status (Stub::*)(grpc::ClientContext*, const Request&, Response*);

template <class Stub, class Request, class Message>
using StreamMethod = std::unique_ptr<grpc::ClientReader<Message>> (Stub::*)(grpc::ClientContext*,
                                                                            const Request&);

// One unary call: the decoded response, or the call's GrpcError.
template <class Stub, class Request, class Response>
Fallible<Response> unary(std::shared_ptr<Stub> stub, UnaryMethod<Stub, Request, Response> method,
                         Request request, CallMetadata metadata) {
    auto context = makeContext(metadata);
    auto call = [stub, method, request = std::move(request), context]() -> Result<Response> {
        try {
            Response response;
            const grpc::Status status = ((*stub).*method)(context.get(), request, &response);
            if (!status.ok()) return fail(toGrpcError(status));
            readUnknownEnumsAsZero(response);
            return response;
        } catch (...) {
            return fail(currentFailure().first);
        }
    };
    // A named awaiter: GCC 12 mishandles temporaries in co_await.
    OffThread<Result<Response>> offThread(context, std::move(call));
    Result<Response> result = co_await offThread;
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
