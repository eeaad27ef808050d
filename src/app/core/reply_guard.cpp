/*
 * Attaches limits to a running network reply and aborts it when one is passed. A timer enforces
 * the deadline, while the reply's own signals drive the check of the announced length and the
 * collecting of the body. The first reason to end is kept, and later ones are ignored.
 */
#include "app/core/reply_guard.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <utility>

ReplyGuard::ReplyGuard(QNetworkReply* reply, int deadline_ms, qint64 body_cap)
    : QObject(reply), m_reply(reply), m_cap(body_cap)
{
    reply->setReadBufferSize(kReplyReadBufferBytes);
    if (deadline_ms > 0) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] { end(Ending::Deadline); });
        timer->start(deadline_ms);
    }
    if (m_cap > 0) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyGuard::check_announced_length);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::collect);
    }
}

ReplyGuard* ReplyGuard::of(const QNetworkReply* reply)
{
    return reply ? reply->findChild<ReplyGuard*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ReplyGuard::check_announced_length()
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length header nothing can be judged here, and collect() does the counting.
    if (length.isValid() && length.toLongLong() > m_cap) end(Ending::TooLarge);
}

void ReplyGuard::collect()
{
    // Once the guard has ended the reply, data still waiting must not refill the cleared body.
    if (m_ending != Ending::None) return;
    // Never more than the cap and one byte, whatever the server sends.
    m_body += m_reply->read(m_cap + 1 - m_body.size());
    if (m_body.size() > m_cap) end(Ending::TooLarge);
}

QByteArray ReplyGuard::take_body()
{
    if (m_cap > 0) collect();
    else m_body += m_reply->readAll();
    if (m_ending == Ending::TooLarge) m_body.clear();
    return std::exchange(m_body, QByteArray());
}

void ReplyGuard::end(Ending why)
{
    if (m_ending != Ending::None || m_reply->isFinished()) return;
    // Set before abort(), which emits finished() at once: handlers running inside that call can
    // already ask ending() for the reason.
    m_ending = why;
    m_body.clear();
    m_reply->abort();
}
