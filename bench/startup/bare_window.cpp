// The anchor of the start-up benchmark: the least Qt Widgets program with a
// window of the host's size, built with the same flags. Built with
// QUILLON_BARE_GRPC it also serves gRPC on loopback (one service, the
// engine's smallest) and keeps a connected channel to itself: the memory a
// window with an in-process engine core cannot go below. The plain build
// links no gRPC, so its start-up is Qt's alone.
//
// Built with QUILLON_BARE_FLOOR as well, it also does the least that the
// app's start-up and its first second ask of each library they load: the
// engine's hello with its answer in text form, one instance through a local
// server, one keyring lookup, a database opened, written and read, random
// bytes and an HMAC from OpenSSL, a window of the app's default size and
// colour with its logo drawn from SVG, a line of text and a colour emoji,
// and after the first frame a probe of a loopback port and one HTTPS try on
// loopback through libcurl: the memory the app's steps cost before any code
// of its own.
#include "ui_engine/frame_marks.hpp"

#ifdef QUILLON_BARE_GRPC
#include "hello.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#endif

#ifdef QUILLON_BARE_FLOOR
#include <curl/curl.h>
#include <libsecret/secret.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <QHostAddress>
#include <QLabel>
#include <QLocalServer>
#include <QNetworkProxy>
#include <QPainter>
#include <QSvgRenderer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#endif

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
#ifdef QUILLON_BARE_FLOOR
        // The app's window colour under everything.
        QPainter(this).fillRect(rect(), QColor(14, 17, 22));
#endif
        if (m_painted) return;
        m_painted = true;
        quillon::platform::FrameMarks::write("window");
    }

private:
    bool m_painted = false;
};

#ifdef QUILLON_BARE_FLOOR
bool useDatabase(const QString& file) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                           "INSERT INTO t(name) VALUES('a');",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* query = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "SELECT name FROM t WHERE id = ?", -1, &query, nullptr) == SQLITE_OK &&
         sqlite3_bind_int(query, 1, 1) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW;
    sqlite3_finalize(query);
    sqlite3_close(db);
    return ok;
}

// Without a keyring the lookup fails, as the app's does, and it goes on.
void lookUpSecret() {
    static const SecretSchema schema = {
        "app.quillon.Floor", SECRET_SCHEMA_NONE, {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}}, 0, 0, 0, 0, 0, 0, 0, 0};
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(&schema, nullptr, &error, "key", "floor", nullptr);
    secret_password_free(value);
    if (error) g_error_free(error);
}

// The HTTP client's route choice probes the local proxy port, then one
// try goes out through libcurl. Both refused at once: port 1 on loopback
// has no listener.
void tryHttps() {
    QTcpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), 1);
    probe.waitForConnected(1000);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, "https://127.0.0.1:1/");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
}
#endif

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
#ifdef QUILLON_BARE_FLOOR
        // The engine's hello, its answer logged in its text form.
        grpc::ClientContext context;
        hello::HelloRequest request;
        hello::HelloResponse response;
        request.set_name("floor");
        hello::Hello::NewStub(channel)->SayHello(&context, request, &response);
        std::puts(response.ShortDebugString().c_str());
#endif
    }
#endif

#ifdef QUILLON_BARE_FLOOR
    QTemporaryDir files;
    QLocalServer instance;
    unsigned char random[32], digest[EVP_MAX_MD_SIZE];
    lookUpSecret();
    if (!files.isValid() || !instance.listen(files.filePath(QStringLiteral("instance"))) ||
        !useDatabase(files.filePath(QStringLiteral("floor.db"))) ||
        RAND_bytes(random, sizeof random) != 1 ||
        !HMAC(EVP_sha256(), random, sizeof random, random, sizeof random, digest, nullptr))
        return 1;
#endif

    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
#ifdef QUILLON_BARE_FLOOR
    window.resize(868, 668);
    auto* text = new QLabel(QStringLiteral("Your window into the open internet <span "
                                           "style=\"font-family:'Noto Color Emoji'\">\u2764\ufe0f</span>"),
                            &window);
    QSvgRenderer logo(QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='240' height='240'>"
                                        "<circle cx='120' cy='120' r='100' fill='#3a7'/></svg>"));
    QImage picture(240, 240, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        logo.render(&painter);
    }
    auto* image = new QLabel(&window);
    image->setPixmap(QPixmap::fromImage(std::move(picture)));
    auto* column = new QVBoxLayout(&window);
    column->addWidget(image);
    column->addWidget(text);
    QTimer::singleShot(0, &window, &tryHttps);
#else
    window.resize(440, 720);
#endif
    window.show();
    const int code = app.exec();
#ifdef QUILLON_BARE_GRPC
    server->Shutdown();
#endif
    return code;
}
