// The anchor of the start-up benchmark: the least Qt Widgets program with a
// window of the host's size, built with the same flags. Built with
// QUILLON_BARE_GRPC it also serves gRPC on loopback (one service, the
// engine's smallest) and keeps a connected channel to itself: the memory a
// window with an in-process engine core cannot go below. The plain build
// links no gRPC, so its start-up is Qt's alone.
#include "ui_engine/frame_marks.hpp"

#ifdef QUILLON_BARE_GRPC
#include "hello.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#endif

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (m_painted) return;
        m_painted = true;
        quillon::platform::FrameMarks::write("window");
    }

private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

#ifdef QUILLON_BARE_GRPC
    hello::Hello::Service service;
    std::unique_ptr<grpc::Server> server;
    std::shared_ptr<grpc::Channel> channel;
    {
        int port = 0;
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
        if (!server) return 1;
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(port),
                                      grpc::InsecureChannelCredentials());
        if (!channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(5)))
            return 1;
    }
#endif

    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(440, 720);
    window.show();
    const int code = app.exec();
#ifdef QUILLON_BARE_GRPC
    server->Shutdown();
#endif
    return code;
}
