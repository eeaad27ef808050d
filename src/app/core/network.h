#pragma once
// Blocking HTTPS with the shipped certificate bundle, and the shut-down of a
// network manager's pending replies.

#include "app/core/reply_guard.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <stdexcept>

class QNetworkAccessManager;
class QSslConfiguration;

using HttpHeader = QPair<QByteArray, QByteArray>;

struct SecureRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<HttpHeader> headers;
    QByteArray body;
    double deadline_seconds = 0;  // the whole exchange; 0: none
    qint64 max_body_bytes = kMaxJsonReplyBytes;  // a longer response is refused
};

struct SecureResponse {
    int status = 0;
    QUrl url;  // after same-origin redirects
    QList<HttpHeader> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
};

// A failed request: transport, TLS, time-out or an HTTP error status (with
// the response's status and body).
class NetworkError : public std::runtime_error {
public:
    enum class Kind { Transport, Tls, Timeout, HttpStatus, Refused, TooLarge };
    NetworkError(Kind kind, const QString& message, int status = 0, QByteArray body = {});
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    int status() const { return m_status; }
    const QByteArray& body() const { return m_body; }

private:
    Kind m_kind;
    QString m_message;
    int m_status;
    QByteArray m_body;
};

// The packaged bundle: assets/certs/ca-bundle.pem beside the program.
QString certificate_bundle_path();
// Tests only: trust another bundle instead (an empty path restores the packaged one).
void set_certificate_bundle_path(const QString& path);

// The one TLS configuration of every request: the bundle's authorities only,
// peer and host name verified.
QSslConfiguration shared_tls_configuration();

// Only https:// addresses; `timeout_seconds` limits each network step and the
// request's deadline the whole exchange. Redirects are followed only within
// the same origin. Blocks the calling thread.
SecureResponse secure_urlopen(const SecureRequest& request, double timeout_seconds);

// Silences, aborts and schedules for deletion every reply of the manager, then
// clears its connection cache; null does nothing.
void abort_network_activity(QNetworkAccessManager* manager);

// Qt's network thread ends on its own after its manager is gone and may still
// be ending when the process exits. OpenSSL's exit handler frees every
// thread's state, so the state of a thread ending then was freed twice and
// the exit crashed. Without that handler each thread frees its own. Call
// first thing, before anything in the process loads OpenSSL.
void leave_tls_state_to_its_threads();
