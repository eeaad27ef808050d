#pragma once
// A throw-away certificate authority and a loopback HTTPS server for tests of
// the network helpers. The server runs on the test's own thread: it answers
// while the client waits in its own event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSslServer;
class QTcpSocket;

struct TestCertificates {
    QByteArray ca_pem;
    QByteArray server_cert_pem;
    QByteArray server_key_pem;
};

// A fresh CA and a server certificate it signed, for 127.0.0.1 and localhost.
TestCertificates make_test_certificates();

// Paths: "/hello" 200 with a Persian body, "/missing" 404, "/echo" the request
// body back, "/same-origin" a redirect to "/hello", "/other-origin" a redirect
// to the same path on localhost, "/silent" never answers.
class TestHttpsServer : public QObject {
public:
    explicit TestHttpsServer(const TestCertificates& certificates);
    ~TestHttpsServer() override;
    quint16 port() const;
    QString base_url() const;  // https://127.0.0.1:<port>
    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);
    QSslServer* m_server;
    int m_requests = 0;
};
