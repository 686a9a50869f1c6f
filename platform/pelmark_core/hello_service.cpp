#include "hello_service.hpp"

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/hmac.h>

namespace quillon::platform::pelmark {

grpc::Status HelloService::SayHello(grpc::ServerContext*, const hello::HelloRequest* request,
                                    hello::HelloResponse* response) {
    const auto name = request->name().substr(0, 64);
    m_log.debug("hello from " + name);
    response->set_message("Hello, " + name);
    const std::string& challenge = request->challenge();
    if (challenge.empty() || challenge.size() > kMaxChallenge) return grpc::Status::OK;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), m_secret.data(), int(m_secret.size()),
             reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), digest,
             &length) != nullptr)
        response->set_proof(digest, length);
    // OpenSSL keeps an error queue per thread until the thread ends; gRPC's
    // pool threads may outlive the process's end checks, so let it go now.
    OPENSSL_thread_stop();
    return grpc::Status::OK;
}

}  // namespace quillon::platform::pelmark
