// The data folder on a small tmpfs that fills up: a write that hits the limit
// is refused with a Persian message, the file stays whole, and once space is
// freed the next write goes through.
#include "app/core/errors.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/records/account_records.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"
#include "support/book_checks.h"
#include "support/refusal.h"
#include "support/test_environment.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

namespace {
class FullDisk : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = make_temp_folder(QStringLiteral("full-disk"));
        if (::mount("tmpfs", m_folder.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=3m,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                         << "): the full-disk test needs root with the right to mount";
        m_mounted = true;
    }
    void TearDown() override
    {
        if (m_mounted) ::umount2(m_folder.toLocal8Bit().constData(), MNT_DETACH);
    }

    // Writes a filler file until the file system has no byte left; returns its size.
    qint64 fill_up() const
    {
        const QByteArray path = (m_folder + QStringLiteral("/filler")).toLocal8Bit();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return 0;
        static const char chunk[65536] = {};
        qint64 written = 0;
        for (size_t size = sizeof chunk; size > 0; size /= 2) {
            ssize_t n;
            while ((n = ::write(fd, chunk, size)) > 0) written += n;
        }
        ::close(fd);
        return written;
    }
    void free_space() const { QFile::remove(m_folder + QStringLiteral("/filler")); }

    QString m_folder;
    bool m_mounted = false;
};
}  // namespace

const QString kDiskFull =
    QStringLiteral("فضای خالی دیسک برای ذخیره اطلاعات کافی نیست. فضای دیسک را آزاد کنید و دوباره تلاش کنید.");

// The message a call is refused with; a technical error fails the test.
std::optional<QString> storage_refusal(const std::function<void()>& call)
{
    try {
        const QString refusal = refusal_of(call);
        if (refusal.isEmpty()) return std::nullopt;
        return refusal;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "a full disk reached the caller as a technical error: " << e.what();
        return QString();
    }
}

TEST_F(FullDisk, AWriteOnAFullDiskIsRefusedInPersianAndTheFileStaysWhole)
{
    const Database db(m_folder + QStringLiteral("/pharmacy.db"));
    const qint64 cash = db.accounts().create_account(cash_account(QStringLiteral("صندوق"), 1000000000));
    const qint64 bank = db.accounts().create_account(bank_account(QStringLiteral("بانک ملت")));
    db.accounts().create_account_transfer(transfer_values(cash, bank, 5000));
    AccountTransferValues large = transfer_values(cash, bank, 1000);
    large.notes = QString(200000, QChar(0x0645));  // about 400 KB of Persian text
    int committed = 0;
    qint64 filler = 0;
    {
        // Another program holding the file open keeps its shared-memory index,
        // so the write itself runs out of space in the middle of its transaction.
        Connection other_reader = db.connect();
        other_reader.scalar_int(QStringLiteral("SELECT COUNT(*) FROM accounts"));
        filler = fill_up();
        ASSERT_GT(filler, 0);
        std::optional<QString> refusal;
        for (int attempt = 0; attempt < 20 && !refusal; ++attempt)
            if (!(refusal = storage_refusal([&] { db.accounts().create_account_transfer(large); }))) ++committed;
        ASSERT_TRUE(refusal) << "the disk never filled";
        EXPECT_EQ(*refusal, kDiskFull);
        EXPECT_EQ(engine_problems(db), QStringList());
        EXPECT_EQ(half_written_records(db), QStringList());
        EXPECT_EQ(count_rows(db, QStringLiteral("account_transfers")), 1 + committed);
    }
    // Alone, an operation may not even rebuild that index; whatever it meets, it
    // is refused with the same message, never with a technical error.
    qint64 bank_expected = 5000 + 1000 * committed;
    int stored = 1 + committed;
    if (const std::optional<QString> alone = storage_refusal([&] { db.accounts().create_account_transfer(transfer_values(cash, bank, 3000)); })) {
        EXPECT_EQ(*alone, kDiskFull);
    } else {
        bank_expected += 3000;
        ++stored;
    }

    free_space();
    EXPECT_EQ(engine_problems(db), QStringList());
    EXPECT_EQ(half_written_records(db), QStringList());
    EXPECT_EQ(count_rows(db, QStringLiteral("account_transfers")), stored);
    EXPECT_EQ(balance_of(db, bank), bank_expected);
    const qint64 after = db.accounts().create_account_transfer(transfer_values(cash, bank, 7000));
    EXPECT_TRUE(db.accounts().get_account_transfer(after).has_value());
    EXPECT_EQ(balance_of(db, bank), bank_expected + 7000);
    EXPECT_EQ(engine_problems(db), QStringList());
    std::printf("[ figures ] full disk: refused after %d large writes on a 3 MiB tmpfs (filler %lld bytes), file "
                "intact, next write after freeing space committed\n",
                committed, qlonglong(filler));
}

// The same small file system, made read-only after the books were written:
// opening them is refused in Persian (or they open and a write is refused),
// and the file is left as it was.
TEST_F(FullDisk, BooksOnAReadOnlyDiskAreRefusedInPersianAndLeftAsTheyWere)
{
    const QString path = m_folder + QStringLiteral("/pharmacy.db");
    {
        auto db = open_pharmacy_file(path);
        db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 100));
        db->close();
    }
    QFile before_file(path);
    ASSERT_TRUE(before_file.open(QIODevice::ReadOnly));
    const QByteArray before = before_file.readAll();
    before_file.close();
    if (::mount("tmpfs", m_folder.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                "size=3m,mode=0700") != 0)
        GTEST_SKIP() << "cannot remount read-only (" << std::strerror(errno) << ")";
    const QStringList persian = {
        QStringLiteral("فایل اطلاعات فقط خواندنی است و تغییری در آن ذخیره نمیشود. دسترسی نوشتن فایل و پوشه آن را بررسی کنید."),
        QStringLiteral("فایل اطلاعات باز نشد. مسیر و دسترسی فایل را بررسی کنید.")};
    const QString refused = refusal_of([&] {
        auto db = open_pharmacy_file(path);
        db->accounts().create_account(cash_account(QStringLiteral("دیگر"), 1));
    });
    EXPECT_TRUE(persian.contains(refused)) << refused.toStdString();
    std::printf("[ figures ] read-only disk: refused with \"%s\", file unchanged\n", refused.toUtf8().constData());
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    ::mount("tmpfs", m_folder.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, "size=3m,mode=0700");
}
