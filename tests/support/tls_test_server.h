#pragma once
// A throw-away certificate authority and a loopback HTTPS server for tests of
// the network helpers and the cloud clients. The server runs on the test's own
// thread: it answers while the client waits in its own event loop.
//
// Scripted routes answer by method and path with a status, a body, a delay, a
// cut connection, a body without length or no answer at all; every request is
// logged with its method, path, query, headers and body (multipart parsed).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class QSslServer;
class QTcpSocket;

struct TestCertificates {
    QByteArray ca_pem;
    QByteArray server_cert_pem;
    QByteArray server_key_pem;
};

// A fresh CA and a server certificate it signed, for 127.0.0.1 and localhost.
TestCertificates make_test_certificates();

// Writes the CA into a fresh folder and hands it to every client through the
// bundle seam; the destructor restores the packaged bundle.
class TrustedTestCa {
public:
    explicit TrustedTestCa(const TestCertificates& certificates);
    ~TrustedTestCa();
    TrustedTestCa(const TrustedTestCa&) = delete;
    TrustedTestCa& operator=(const TrustedTestCa&) = delete;
};

struct MultipartField {
    QByteArray name;
    QByteArray filename;  // empty for a plain field
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray content;
};

struct LoggedRequest {
    QByteArray method;
    QString path;   // without the query
    QString query;  // the text after "?", empty when none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<MultipartField> parts;  // when the body is multipart form data

    bool has_header(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    QByteArray json_field_order() const;              // top-level keys of a JSON body joined by ","
};

struct FakeResponse {
    enum class Mode {
        Normal,    // status line, headers, Content-Length, body
        NoLength,  // no Content-Length: the body ends when the connection closes
        Cut,       // the headers and half the body, then the connection is dropped
        Hang,      // never answers
        Held,      // answers as Normal once the test calls release_held()
        Stream,    // `body`, then blanks up to `stream_bytes`, written as the socket drains
        Trickle,   // `body` with its length, `trickle_bytes` every `trickle_ms`
    };
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // besides Content-Type and Content-Length
    QByteArray content_type = "application/json; charset=utf-8";
    int delay_ms = 0;
    Mode mode = Mode::Normal;
    qint64 stream_bytes = 0;
    bool announce_length = true;  // Stream: send Content-Length
    int trickle_bytes = 2;
    int trickle_ms = 200;

    static FakeResponse json(const QByteArray& body, int status = 200);
};

using FakeHandler = std::function<FakeResponse(const LoggedRequest&)>;

// Fixed paths besides the scripted routes: "/hello" 200 with a Persian body,
// "/missing" 404, "/echo" the request body back, "/same-origin" a redirect to
// "/hello", "/other-origin" a redirect to the same path on localhost,
// "/silent" never answers. Anything else: 404 with a JSON error body.
class TestHttpsServer : public QObject {
public:
    explicit TestHttpsServer(const TestCertificates& certificates);
    ~TestHttpsServer() override;
    quint16 port() const;
    QString base_url() const;  // https://127.0.0.1:<port>
    int requests() const { return m_requests; }

    // A route for one method and exact path; a later route replaces it.
    void route(const QByteArray& method, const QString& path, FakeResponse response);
    void route(const QByteArray& method, const QString& path, FakeHandler handler);
    const QList<LoggedRequest>& log() const { return m_log; }
    QList<LoggedRequest> log_of(const QString& path) const;
    void clear_log() { m_log.clear(); }
    // Runs the event loop until `count` requests have been logged; false on time-out.
    bool wait_for_requests(int count, int timeout_ms = 5000) const;
    // Drops every open connection (hanging ones included).
    void close_connections();
    // Sends the answers of the Held routes.
    void release_held();
    // Body bytes handed to the sockets by Stream routes.
    qint64 streamed_bytes() const { return m_streamed; }

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const LoggedRequest& request);
    void stream(QTcpSocket* socket, const QByteArray& head, const FakeResponse& r);
    void trickle(QTcpSocket* socket, const QByteArray& head, const FakeResponse& r);
    QSslServer* m_server;
    QList<std::function<void()>> m_held;
    qint64 m_streamed = 0;
    int m_requests = 0;
    std::map<std::pair<QByteArray, QString>, FakeHandler> m_routes;
    QList<LoggedRequest> m_log;
};

// Runs the event loop until `done` holds or `timeout_ms` passed; returns `done()`.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);
