/*
 * Runs an HTTPS server on the loopback address inside the test process, with certificates made on
 * the spot, so network code meets real TLS connections. Each connection goes to serve, which
 * collects bytes until a whole request is there, parses and logs it, and passes it to answer. That
 * replies from the routes a test registered or from a few built-in paths, and can delay, cut,
 * stream or drip the reply. The work hangs on signals and timers, so a waiting test must keep the
 * event loop turning, as wait_until does.
 */
#include "support/tls_test_server.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QPointer>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "app/core/network.h"
#include "support/test_environment.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace {
// A test process may exit while a network thread is still ending; this runs
// before main, so before anything in the process first loads OpenSSL.
const bool tls_state_left_to_its_threads = (leave_tls_state_to_its_threads(), true);

// Builds an extension from OpenSSL's text form, such as "critical,CA:TRUE". The context names both
// certificates because "hash" is worked out from the subject's key and "keyid:always" from the
// issuer's identifier.
void add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension");
    // The certificate stores a copy, so the extension made here still has to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer makes a CA certificate signed with its own key; otherwise the result is a server
// certificate signed with issuer_key. The caller owns the result and frees it with X509_free.
X509* make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial)
{
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the version that has extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago until two days ahead, so a small step of the clock does not make it
    // "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // A self-signed certificate is its own issuer, so its subject has to be filled in before the
    // issuer name is copied from it.
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (!issuer) {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The server certificate's "keyid:always" copies this identifier, and making that
        // certificate fails if the CA lacks it.
        add_extension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
        // Clients match the host against these entries. The IP serves base_url, and the DNS name
        // serves the redirect of /other-origin.
        add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        add_extension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last, because the signature covers the fields and extensions set above.
    if (X509_sign(cert, issuer ? issuer_key : key, EVP_sha256()) <= 0) throw std::runtime_error("certificate signing");
    return cert;
}

QByteArray drain(BIO* bio)
{
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied before the BIO is
    // freed. The caller must not use the BIO afterwards.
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
    // Without a cipher the key is written unencrypted, so QSslKey can load it without a
    // passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return drain(bio);
}

// `extra` goes in among the headers as it is, so each line in it must bring its own \r\n. The
// length counts bytes, not characters, which matters for the Persian text of /hello.
QByteArray response(int status, const char* reason, const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/plain; charset=utf-8\r\n" +
           extra + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray reason_of(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The first of several equal names wins. An absent header and an empty one both give an empty
// array; has_header tells them apart.
QByteArray header_in(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QByteArray parameter_of(const QByteArray& header_value, const QByteArray& name)
{
    for (QByteArray piece : header_value.split(';')) {
        piece = piece.trimmed();
        // The '=' is part of the match, so a request for `name` does not take a piece such as
        // `name*=...`.
        if (!piece.startsWith(QByteArray(name + "="))) continue;
        QByteArray value = piece.mid(name.size() + 1);
        // Quotes come off only as a pair; the size check keeps a lone quote from counting as both
        // ends.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QList<QPair<QByteArray, QByteArray>> parse_headers(const QList<QByteArray>& lines)
{
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray& line : lines) {
        // Only the first colon splits, so "Host: localhost:8080" keeps its port. Trimming also
        // removes the \r left by callers that split at \n; a line with no name before a colon is
        // dropped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) out.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return out;
}

// Takes the bytes between two boundary markers as one part. A part with no marker after it is left
// out.
QList<MultipartField> parse_multipart(const QByteArray& body, const QByteArray& boundary)
{
    QList<MultipartField> out;
    const QByteArray marker = "--" + boundary;
    qsizetype at = body.indexOf(marker);
    while (at >= 0) {
        at += marker.size();
        // Two hyphens right after the boundary mark the end of the whole body.
        if (body.mid(at, 2) == "--") break;
        if (body.mid(at, 2) == "\r\n") at += 2;
        const qsizetype next = body.indexOf(marker, at);
        if (next < 0) break;
        QByteArray part = body.mid(at, next - at);
        // The line break before a marker belongs to the marker, so exactly one is taken off and
        // the content keeps its own line ends.
        if (part.endsWith("\r\n")) part.chop(2);
        const qsizetype split = part.indexOf("\r\n\r\n");
        MultipartField field;
        // Without a blank line the part has no headers and counts as content throughout.
        field.headers = parse_headers(part.left(split < 0 ? 0 : split).split('\n'));
        field.content = split < 0 ? part : part.mid(split + 4);
        const QByteArray disposition = header_in(field.headers, "Content-Disposition");
        field.name = parameter_of(disposition, "name");
        field.filename = parameter_of(disposition, "filename");
        out.append(field);
        // Stays on the start of the marker just found; the next round steps over it.
        at = next;
    }
    return out;
}

// The body of a chunked transfer, or nothing while it is incomplete.
std::optional<QByteArray> dechunk(const QByteArray& data)
{
    // For "5\r\nhello\r\n0\r\n\r\n" the size 5 moves `at` to 3, five bytes are copied, `at` moves
    // to 10, and the size 0 there ends the body as "hello".
    QByteArray out;
    qsizetype at = 0;
    while (true) {
        const qsizetype line_end = data.indexOf("\r\n", at);
        if (line_end < 0) return std::nullopt;
        bool ok = false;
        // Sizes are hexadecimal, and whatever follows a ';' is a chunk extension that is ignored.
        const qsizetype size = data.mid(at, line_end - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok) return std::nullopt;
        at = line_end + 2;
        // The zero chunk alone is not enough: one more line end must have arrived.
        if (size == 0) return data.indexOf("\r\n", at) >= 0 ? std::optional<QByteArray>(out) : std::nullopt;
        // The 2 is the line break after the chunk's data. Until it is there, serve keeps the bytes
        // and decodes again from the start when more come.
        if (data.size() < at + size + 2) return std::nullopt;
        out += data.mid(at, size);
        at += size + 2;
    }
}
}  // namespace

TestCertificates make_test_certificates()
{
    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* server_key = EVP_EC_gen("P-256");
    if (!ca_key || !server_key) throw std::runtime_error("key generation");
    // The CA comes first, since the server certificate takes its issuer name and key identifier
    // from it. Both have the same issuer, so their serials, 1 and 2, must differ.
    X509* ca = make_certificate(ca_key, "Throw-away Test CA", nullptr, nullptr, 1);
    X509* server = make_certificate(server_key, "127.0.0.1", ca, ca_key, 2);
    // The CA's key is not handed out and is freed below, so the holder of the result cannot sign
    // further certificates with it.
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
    // The server asks clients for no certificate; how a client checks the server is not affected.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(conf);
    // Connected before listen, so no connection goes unnoticed. Several may be waiting at one
    // signal, hence the loop.
    QObject::connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) serve(socket);
    });
    // No port is given, so the system picks a free one and test programs running side by side do
    // not collide.
    if (!m_server->listen(QHostAddress::LocalHost)) throw std::runtime_error("test server cannot listen");
}

// The listening server and the sockets are QObject children of this object and are deleted with
// it.
TestHttpsServer::~TestHttpsServer() = default;

quint16 TestHttpsServer::port() const { return m_server->serverPort(); }

QString TestHttpsServer::base_url() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

bool LoggedRequest::has_header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray LoggedRequest::header(const QByteArray& name) const { return header_in(headers, name); }

QByteArray LoggedRequest::json_field_order() const
{
    // QJsonObject sorts its keys, so read the top-level keys from the text.
    QByteArrayList keys;
    // Depth and commas count only outside strings. In {"b":1,"a":{"c":2}} the brace makes a key
    // expected and b is taken; the comma at depth 1 asks for the next, a; c sits at depth 2 and is
    // passed over, giving "b,a".
    int depth = 0;
    bool in_string = false;
    bool expect_key = false;
    QByteArray current;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (in_string) {
            // A backslash is taken together with the character after it, so an escaped quote does
            // not end the string. Keys come out still escaped.
            if (c == '\\') {
                current += c;
                if (i + 1 < body.size()) current += body[++i];
                continue;
            }
            if (c == '"') {
                in_string = false;
                if (expect_key && depth == 1) keys << current;
                expect_key = false;
                continue;
            }
            current += c;
            continue;
        }
        if (c == '"') {
            in_string = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
            expect_key = c == '{' && depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expect_key = true;
        }
    }
    return keys.join(',');
}

FakeResponse FakeResponse::json(const QByteArray& body, int status)
{
    FakeResponse out;
    out.status = status;
    out.body = body;
    return out;
}

TrustedTestCa::TrustedTestCa(const TestCertificates& certificates)
{
    const QString path = make_temp_folder(QStringLiteral("trusted-ca")) + QStringLiteral("/ca.pem");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(certificates.ca_pem) != certificates.ca_pem.size())
        throw std::runtime_error("test CA cannot be written");
    // Closing writes out the buffered bytes, which must be in the file before its path is given to
    // the code that reads it.
    file.close();
    set_certificate_bundle_path(path);
}

// Sets the path to empty whatever it was before, so the lives of two such objects must not
// overlap.
TrustedTestCa::~TrustedTestCa() { set_certificate_bundle_path(QString()); }

void TestHttpsServer::route(const QByteArray& method, const QString& path, FakeResponse response)
{
    route(method, path, FakeHandler([response](const LoggedRequest&) { return response; }));
}

void TestHttpsServer::route(const QByteArray& method, const QString& path, FakeHandler handler)
{
    // A second registration for the same method and path replaces the first, so a test can change
    // the answer midway.
    m_routes[{method, path}] = std::move(handler);
}

QList<LoggedRequest> TestHttpsServer::log_of(const QString& path) const
{
    QList<LoggedRequest> out;
    for (const LoggedRequest& r : m_log)
        if (r.path == path) out.append(r);
    return out;
}

bool TestHttpsServer::wait_for_requests(int count, int timeout_ms) const
{
    // Counts the whole log, including requests that arrived before this call.
    return wait_until([this, count] { return m_log.size() >= count; }, timeout_ms);
}

void TestHttpsServer::close_connections()
{
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
}

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout_ms) {
        // Turns the event loop in slices of 10 ms; sleeping instead would stop the sockets and
        // timers of this thread, and the condition might never come true.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Asked once more, so a condition met in the last slice still counts.
    return done();
}

void TestHttpsServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    // Shared pointers, because the handler outlives this call and runs again whenever bytes
    // arrive; a request may come in any number of pieces.
    auto buffer = std::make_shared<QByteArray>();
    auto handled = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, handled] {
        buffer->append(socket->readAll());
        // One request per connection: later bytes are read and ignored.
        if (*handled) return;
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        QList<QByteArray> lines = buffer->left(end).split('\n');
        // The request line is taken off first, so parse_headers sees headers only.
        const QList<QByteArray> request_line = lines.takeFirst().trimmed().split(' ');
        LoggedRequest request;
        request.headers = parse_headers(lines);
        const QByteArray rest = buffer->mid(end + 4);
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            const std::optional<QByteArray> body = dechunk(rest);
            if (!body) return;
            request.body = *body;
        } else {
            // An absent header reads as 0, so a plain GET is complete at its blank line.
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (rest.size() < length) return;
            request.body = rest.left(length);
        }
        *handled = true;
        const QByteArray target = request_line.value(1);
        // The target "/a?x=1" gives the path "/a" and the query "x=1"; neither is percent-decoded.
        // Routes match the path alone.
        const qsizetype question = target.indexOf('?');
        request.method = request_line.value(0);
        request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        request.query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
        const QByteArray content_type = request.header("Content-Type");
        if (content_type.toLower().startsWith("multipart/"))
            request.parts = parse_multipart(request.body, parameter_of(content_type, "boundary"));
        // Logged before it is answered, so a route handler finds its own request in the log, and
        // one that never gets a reply is counted too.
        ++m_requests;
        m_log.append(request);
        answer(socket, request);
    });
}

void TestHttpsServer::answer(QTcpSocket* socket, const LoggedRequest& request)
{
    const QByteArray path = request.path.toUtf8();
    QByteArray reply;
    // Registered routes come before the built-in paths, so a test can replace /hello.
    const auto route = m_routes.find({request.method, request.path});
    if (route != m_routes.end()) {
        const FakeResponse r = route->second(request);
        // The connection stays open without a byte, which leaves the client to its own time-out.
        if (r.mode == FakeResponse::Mode::Hang) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason_of(r.status) + "\r\n";
        if (!r.content_type.isEmpty()) head += "Content-Type: " + r.content_type + "\r\n";
        for (const auto& h : r.headers) head += h.first + ": " + h.second + "\r\n";
        const bool streamed = r.mode == FakeResponse::Mode::Stream;
        // Without a length, here or in mode NoLength, only the closing connection tells the client
        // that the body is over.
        if (streamed && r.announce_length) head += "Content-Length: " + QByteArray::number(r.stream_bytes) + "\r\n";
        else if (r.mode != FakeResponse::Mode::NoLength && !streamed)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (streamed) return stream(socket, head, r);
        if (r.mode == FakeResponse::Mode::Trickle) return trickle(socket, head, r);
        // A held or delayed reply may run after the socket is deleted; the guarded pointer is null
        // by then.
        const QPointer<QTcpSocket> guard(socket);
        auto write = [guard, head, r] {
            if (!guard) return;
            if (r.mode == FakeResponse::Mode::Cut) {
                // The head announces the whole body and half is sent: 5 bytes of a promised 10.
                // flush comes before abort, which discards whatever is still unsent.
                guard->write(head + r.body.left(r.body.size() / 2));
                guard->flush();
                guard->abort();
                return;
            }
            guard->write(head + r.body);
            guard->disconnectFromHost();
        };
        // A held reply waits for release_held. The delayed one has the socket as its context, so
        // it is dropped if the socket goes first.
        if (r.mode == FakeResponse::Mode::Held) m_held.append(write);
        else if (r.delay_ms > 0) QTimer::singleShot(r.delay_ms, socket, write);
        else write();
        return;
    }
    if (path == "/hello") reply = response(200, "OK", QStringLiteral("سلام دنیا").toUtf8(), "X-Test: yes\r\n");
    else if (path == "/echo") reply = response(200, "OK", request.method + ' ' + request.body);
    else if (path == "/same-origin") reply = response(302, "Found", {}, "Location: /hello\r\n");
    else if (path == "/other-origin")
        reply = response(302, "Found", {}, "Location: https://localhost:" + QByteArray::number(port()) + "/hello\r\n");
    else if (path == "/silent") return;
    else if (path == "/missing") reply = response(404, "Not Found", "nope");
    else
        reply = "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 43\r\nConnection: close\r\n\r\n"
                R"({"ok":false,"error":{"message":"no route"}})";
    socket->write(reply);
    socket->disconnectFromHost();
}

void TestHttpsServer::release_held()
{
    // The list is emptied before the first write, so a reply held meanwhile waits for the next
    // release.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto& write : held) write();
}

// Writes a little ahead of the socket only, so a body of any size never sits
// in the test's memory; the pump stops when the client goes away.
void TestHttpsServer::stream(QTcpSocket* socket, const QByteArray& head, const FakeResponse& r)
{
    static const QByteArray blanks(64 * 1024, ' ');
    // The given body goes out first and counts towards stream_bytes; blanks make up the rest.
    auto left = std::make_shared<qint64>(std::max<qint64>(0, r.stream_bytes - r.body.size()));
    // QSslServer hands out QSslSocket objects, and the count of encrypted bytes waiting needs that
    // type.
    auto* tls = static_cast<QSslSocket*>(socket);
    socket->write(head + r.body);
    m_streamed += r.body.size();
    auto pump = [this, tls, left] {
        // Plain and encrypted bytes wait in separate buffers, so both are added. No new piece is
        // queued once 4 * 65536 = 262144 bytes are waiting.
        while (*left > 0 && tls->state() == QAbstractSocket::ConnectedState &&
               tls->bytesToWrite() + tls->encryptedBytesToWrite() < 4 * blanks.size()) {
            // With 99980 bytes left the pieces are 65536 and 34444.
            const qint64 piece = std::min<qint64>(*left, blanks.size());
            tls->write(blanks.constData(), piece);
            m_streamed += piece;
            *left -= piece;
            if (*left == 0) tls->disconnectFromHost();
        }
    };
    // Either signal means that a buffer has drained, so each starts the pump again.
    QObject::connect(tls, &QSslSocket::encryptedBytesWritten, tls, pump);
    QObject::connect(tls, &QSslSocket::bytesWritten, tls, pump);
    pump();
}

// A server that is never quite silent: a few bytes at a time, each before the
// client's inactivity time-out, until the body is out.
void TestHttpsServer::trickle(QTcpSocket* socket, const QByteArray& head, const FakeResponse& r)
{
    socket->write(head);
    auto sent = std::make_shared<qsizetype>(0);
    // A child of the socket, so the timer ends with it and the captured pointer stays valid.
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, r] {
        // mid stops at the end of the body: 10 bytes in steps of 4 go out as 4, 4 and 2, and the
        // third tick closes the connection.
        socket->write(r.body.mid(*sent, r.trickle_bytes));
        *sent += r.trickle_bytes;
        if (*sent < r.body.size()) return;
        timer->stop();
        socket->disconnectFromHost();
    });
    timer->start(r.trickle_ms);
}
