#include "hello_service.hpp"

namespace quillon::platform::pelmark {

grpc::Status HelloService::SayHello(grpc::ServerContext*, const hello::HelloRequest* request,
                                    hello::HelloResponse* response) {
    const auto name = request->name().substr(0, 64);
    m_log.debug("hello from " + name);
    response->set_message("Hello, " + name);
    return grpc::Status::OK;
}

}  // namespace quillon::platform::pelmark
