#pragma once
// Bounds one network reply against a broken or hostile server: an overall
// deadline beside the inactivity time-out, a small read buffer, and for a
// reply read into memory a cap on its announced and its read size. How the
// guard ended a reply is kept, so that its failure can be told for what it is.

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// The largest reply read into memory (a JSON reply); the largest the service
// sends, a list of backups or of tickets, stays far below it.
inline constexpr qint64 kMaxJsonReplyBytes = 4 * 1024 * 1024;
// What the network layer may hold for a reply before the program reads it.
inline constexpr qint64 kReplyReadBufferBytes = 256 * 1024;

class ReplyGuard : public QObject {
    Q_OBJECT
public:
    enum class Ending { None, Deadline, TooLarge };

    // The guard becomes the reply's child. `deadline_ms` 0: no overall
    // deadline. `body_cap` 0: the caller reads the body itself as it arrives.
    ReplyGuard(QNetworkReply* reply, int deadline_ms, qint64 body_cap);

    // The guard of a reply, or null.
    static ReplyGuard* of(const QNetworkReply* reply);

    // The body read so far with what is still waiting; refuses, as too large,
    // a rest that passes the cap.
    QByteArray take_body();
    Ending ending() const { return m_ending; }
    // Ends the reply as too large: for a caller that counts the body itself.
    void end_too_large() { end(Ending::TooLarge); }

private:
    void collect();
    void check_announced_length();
    void end(Ending why);

    QNetworkReply* m_reply;
    qint64 m_cap;
    QByteArray m_body;
    Ending m_ending = Ending::None;
};
