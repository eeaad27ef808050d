#include "support/tls_test_server.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {
void add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (!issuer) {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        add_extension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    if (X509_sign(cert, issuer ? issuer_key : key, EVP_sha256()) <= 0) throw std::runtime_error("certificate signing");
    return cert;
}

QByteArray drain(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, int(size));
    BIO_free(bio);
    return out;
}

QByteArray pem_of(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return drain(bio);
}

QByteArray pem_of(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return drain(bio);
}

QByteArray response(int status, const char* reason, const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/plain; charset=utf-8\r\n" +
           extra + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
}  // namespace

TestCertificates make_test_certificates()
{
    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* server_key = EVP_EC_gen("P-256");
    if (!ca_key || !server_key) throw std::runtime_error("key generation");
    X509* ca = make_certificate(ca_key, "Throw-away Test CA", nullptr, nullptr, 1);
    X509* server = make_certificate(server_key, "127.0.0.1", ca, ca_key, 2);
    TestCertificates out{pem_of(ca), pem_of(server), pem_of(server_key)};
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(server_key);
    EVP_PKEY_free(ca_key);
    return out;
}

TestHttpsServer::TestHttpsServer(const TestCertificates& certificates) : m_server(new QSslServer(this))
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(certificates.server_cert_pem, QSsl::Pem));
    conf.setPrivateKey(QSslKey(certificates.server_key_pem, QSsl::Ec, QSsl::Pem));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(conf);
    QObject::connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) serve(socket);
    });
    if (!m_server->listen(QHostAddress::LocalHost)) throw std::runtime_error("test server cannot listen");
}

TestHttpsServer::~TestHttpsServer() = default;

quint16 TestHttpsServer::port() const { return m_server->serverPort(); }

QString TestHttpsServer::base_url() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

void TestHttpsServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        qsizetype length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < end + 4 + length) return;
        const QByteArray body = buffer->mid(end + 4, length);
        const QList<QByteArray> request_line = lines.first().trimmed().split(' ');
        const QByteArray path = request_line.value(1);
        ++m_requests;
        QByteArray reply;
        if (path == "/hello") reply = response(200, "OK", QStringLiteral("سلام دنیا").toUtf8(), "X-Test: yes\r\n");
        else if (path == "/echo") reply = response(200, "OK", request_line.value(0) + ' ' + body);
        else if (path == "/same-origin") reply = response(302, "Found", {}, "Location: /hello\r\n");
        else if (path == "/other-origin")
            reply = response(302, "Found", {}, "Location: https://localhost:" + QByteArray::number(port()) + "/hello\r\n");
        else if (path == "/silent") return;
        else reply = response(404, "Not Found", "nope");
        socket->write(reply);
        socket->disconnectFromHost();
    });
}
