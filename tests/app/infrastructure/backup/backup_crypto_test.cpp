// The ".svb" file: its layout read and written by an independent script, each
// refusal in its order with no target left behind, and the password verifier.
#include "app/infrastructure/backup/backup_crypto.h"

#include "support/test_environment.h"
#include "support/refusal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <random>
#include <system_error>

namespace {
// The password is not ASCII, so the script and the program agree only if both derive the key from
// the same UTF-8 bytes.
const QString BACKUP_CRYPTO_PASSWORD = QStringLiteral("رمز پشتیبان ۱۴۰۳");
// A wrong password and altered bytes share one message, since a failed tag check cannot tell which
// of them happened.
const QString BAD_TAG = QStringLiteral("رمز بازیابی نادرست است یا فایل تغییر کرده است.");

// The fixed seed makes the bytes the same in each run, so a failure can be repeated. Each byte is
// the low eight bits of one generator step.
QByteArray random_bytes(qint64 size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out) c = char(random());
    return out;
}

// A failed ASSERT leaves only this helper, not the calling test. The file is closed on return, so
// callers can read it at once.
void write_archive_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with content or a size that is not empty.
QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the reference script; returns its exit code.
int reference(const QString& mode, const QString& from, const QString& to, const QString& password)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral(KALVENTORA_TESTS_SOURCE_DIR "/app/infrastructure/backup/svb_reference.py"), mode, from, to});
    // The password travels over standard input, and closing the channel gives the script its end
    // of input. Without that, a script reading to the end would wait until the timeout.
    p.write(password.toUtf8());
    p.closeWriteChannel();
    // A script that does not finish within 60 seconds gives -1, which fails the callers'
    // comparison with 0.
    if (!p.waitForFinished(60000)) return -1;
    return p.exitCode();
}

// A refused or failed operation must leave neither the target nor the ".part" file beside it.
bool no_target(const QString& target)
{
    return !QFileInfo::exists(target) && !QFileInfo::exists(target + QStringLiteral(".part"));
}

class BackupCrypto : public testing::Test {
protected:
    // Skipping here skips every test of the fixture, including those that never run the script,
    // and leaves dir empty.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) GTEST_SKIP() << "python3 is missing";
        dir = make_temp_folder(QStringLiteral("svb"));
    }
    QString file(const QString& name) const { return dir + u'/' + name; }
    QString dir;
};
}  // namespace

TEST_F(BackupCrypto, TheReferenceScriptAndTheProgramReadEachOthersFiles)
{
    // The sizes lie around a 32-byte boundary and one byte past 1 MiB, where block handling tends
    // to go wrong. The size also serves as the seed, so each round has different content.
    for (const qint64 size : {1, 31, 32, 33, 1048577}) {
        SCOPED_TRACE(size);
        const QByteArray plain = random_bytes(size, unsigned(size));
        write_archive_file(file(QStringLiteral("plain")), plain);

        ASSERT_EQ(reference(QStringLiteral("encrypt"), file(QStringLiteral("plain")), file(QStringLiteral("by-script.svb")), BACKUP_CRYPTO_PASSWORD), 0);
        decrypt_file(file(QStringLiteral("by-script.svb")), file(QStringLiteral("back")), BACKUP_CRYPTO_PASSWORD);
        EXPECT_EQ(read_file(file(QStringLiteral("back"))), plain);

        // This test never creates the folder "sub", so encrypt_file has to make the target's
        // parent itself.
        const QString digest = encrypt_file(file(QStringLiteral("plain")), file(QStringLiteral("sub/by-program.svb")), BACKUP_CRYPTO_PASSWORD);
        const QByteArray written = read_file(file(QStringLiteral("sub/by-program.svb")));
        // The 68 extra bytes are 4 of magic, 16 of salt, 16 of nonce and a 32-byte tag at the end.
        // The ciphertext is as long as the plain file and starts at offset 36.
        EXPECT_EQ(written.size(), size + 68);
        EXPECT_EQ(written.left(4), QByteArray("SVB1"));
        // The returned digest covers the finished archive, header and tag included, not the plain
        // content.
        EXPECT_EQ(digest, QString::fromLatin1(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex()));
        ASSERT_EQ(reference(QStringLiteral("decrypt"), file(QStringLiteral("sub/by-program.svb")), file(QStringLiteral("by-script")), BACKUP_CRYPTO_PASSWORD), 0);
        EXPECT_EQ(read_file(file(QStringLiteral("by-script"))), plain);
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("sub/by-program.svb.part"))));
    }
}

TEST_F(BackupCrypto, EveryFileGetsItsOwnSaltAndNonce)
{
    write_archive_file(file(QStringLiteral("plain")), random_bytes(1000, 1));
    encrypt_file(file(QStringLiteral("plain")), file(QStringLiteral("a.svb")), BACKUP_CRYPTO_PASSWORD);
    encrypt_file(file(QStringLiteral("plain")), file(QStringLiteral("b.svb")), BACKUP_CRYPTO_PASSWORD);
    const QByteArray a = read_file(file(QStringLiteral("a.svb"))), b = read_file(file(QStringLiteral("b.svb")));
    EXPECT_EQ(a.size(), 1068);
    EXPECT_EQ(b.size(), 1068);
    // Plain file and password are the same for both archives, so any difference must come from
    // fresh salt and nonce. The three slices are salt, nonce and ciphertext; equal ciphertext
    // would mean a repeated key stream.
    EXPECT_NE(a.mid(4, 16), b.mid(4, 16));
    EXPECT_NE(a.mid(20, 16), b.mid(20, 16));
    EXPECT_NE(a.mid(36, 1000), b.mid(36, 1000));
}

TEST_F(BackupCrypto, RefusalsComeInTheirOrderAndLeaveNoTarget)
{
    write_archive_file(file(QStringLiteral("plain")), random_bytes(5000, 2));
    write_archive_file(file(QStringLiteral("empty")), QByteArray());
    encrypt_file(file(QStringLiteral("plain")), file(QStringLiteral("good.svb")), BACKUP_CRYPTO_PASSWORD);
    encrypt_file(file(QStringLiteral("empty")), file(QStringLiteral("empty.svb")), BACKUP_CRYPTO_PASSWORD);
    const QByteArray good = read_file(file(QStringLiteral("good.svb")));
    // Encrypting an empty file works and gives just header and tag. The first case below relies on
    // that exact size.
    ASSERT_EQ(read_file(file(QStringLiteral("empty.svb"))).size(), 68);

    // Changes a single bit in a copy, so good stays intact for the other cases and for the final
    // decryption.
    const auto flipped = [&](int at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    QByteArray wrong_magic = good;
    wrong_magic[3] = '2';
    struct Case {
        const char* what;
        QByteArray bytes;
        QString password;
        QString message;
    };
    // Seven Persian digits are 14 bytes in UTF-8, so a rule that counted bytes would let this
    // password through.
    const QString short_password = QStringLiteral("۱۲۳۴۵۶۷");
    // The order is size, magic, password length, tag. The first and third cases break two rules at
    // once, and the expected message shows which check comes first. The flipped offsets are the
    // first salt byte (4), the last nonce byte (35), the last ciphertext byte (5035) and the last
    // tag byte (5067). The file cut to 5058 bytes is still long enough to pass the size check, so
    // it fails only at the tag.
    const std::vector<Case> cases = {
        {"empty archive, 68 bytes", read_file(file(QStringLiteral("empty.svb"))), short_password, QStringLiteral("فایل پشتیبان معتبر نیست.")},
        {"header only", good.left(36), BACKUP_CRYPTO_PASSWORD, QStringLiteral("فایل پشتیبان معتبر نیست.")},
        {"wrong magic before the password rule", wrong_magic, short_password, QStringLiteral("قالب فایل پشتیبان معتبر نیست.")},
        {"short password", good, short_password, QStringLiteral("رمز بازیابی باید حداقل ۸ نویسه باشد.")},
        {"salt changed", flipped(4), BACKUP_CRYPTO_PASSWORD, BAD_TAG},
        {"nonce changed", flipped(35), BACKUP_CRYPTO_PASSWORD, BAD_TAG},
        {"ciphertext changed", flipped(36 + 4999), BACKUP_CRYPTO_PASSWORD, BAD_TAG},
        {"tag changed", flipped(good.size() - 1), BACKUP_CRYPTO_PASSWORD, BAD_TAG},
        {"cut short", good.left(good.size() - 10), BACKUP_CRYPTO_PASSWORD, BAD_TAG},
        {"wrong password", good, BACKUP_CRYPTO_PASSWORD + u'!', BAD_TAG},
        {"trailing blank is part of the password", good, BACKUP_CRYPTO_PASSWORD + u' ', BAD_TAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_archive_file(file(QStringLiteral("case.svb")), c.bytes);
        // The path is the same for all cases, so a target left by one of them would also fail the
        // checks after it.
        const QString target = file(QStringLiteral("out/plain"));
        EXPECT_EQ(refusal_of([&] { decrypt_file(file(QStringLiteral("case.svb")), target, c.password); }), c.message);
        EXPECT_TRUE(no_target(target));
    }
    // The unchanged archive still decrypts, so the refusals above come from the changes and not
    // from a broken archive.
    decrypt_file(file(QStringLiteral("good.svb")), file(QStringLiteral("ok")), BACKUP_CRYPTO_PASSWORD);
    EXPECT_EQ(read_file(file(QStringLiteral("ok"))), read_file(file(QStringLiteral("plain"))));
}

TEST_F(BackupCrypto, AFileThatShrinksWhileItIsReadIsIncomplete)
{
    write_archive_file(file(QStringLiteral("plain")), random_bytes(3 * 1048576, 3));
    encrypt_file(file(QStringLiteral("plain")), file(QStringLiteral("big.svb")), BACKUP_CRYPTO_PASSWORD);
    const QString target = file(QStringLiteral("plain.out"));
    const QString message = refusal_of([&] {
        // The progress callback cuts the archive to its header and first MiB as soon as that MiB
        // is reported, so the next read finds nothing. This depends on progress being reported at
        // exactly 1048576 bytes; with a block size that skips this value the file would never
        // shrink.
        decrypt_file(file(QStringLiteral("big.svb")), target, BACKUP_CRYPTO_PASSWORD, [&](qint64 done, qint64) {
            if (done == 1048576) QFile::resize(file(QStringLiteral("big.svb")), 36 + 1048576);
        });
    });
    EXPECT_EQ(message, QStringLiteral("فایل پشتیبان ناقص است."));
    EXPECT_TRUE(no_target(target));
}

TEST_F(BackupCrypto, PasswordLengthCountsCharactersNotBytes)
{
    write_archive_file(file(QStringLiteral("plain")), QByteArray("x"));
    EXPECT_EQ(refusal_of([&] { encrypt_file(file(QStringLiteral("plain")), file(QStringLiteral("s.svb")), QStringLiteral("abcdefg")); }),
              QStringLiteral("رمز بازیابی باید حداقل ۸ نویسه باشد."));
    EXPECT_TRUE(no_target(file(QStringLiteral("s.svb"))));
    const QString persian = QStringLiteral("رمزعبورم");  // 8 characters, 16 bytes
    // Guards the literal itself: eight characters in 16 bytes. Together with the seven-character
    // refusals it pins the limit at eight characters.
    ASSERT_EQ(persian.toUtf8().size(), 16);
    encrypt_file(file(QStringLiteral("plain")), file(QStringLiteral("p.svb")), persian);
    decrypt_file(file(QStringLiteral("p.svb")), file(QStringLiteral("p")), persian);
    EXPECT_EQ(read_file(file(QStringLiteral("p"))), QByteArray("x"));
}

TEST_F(BackupCrypto, AFailedEncryptionLeavesNoFile)
{
    const QString target = file(QStringLiteral("never.svb"));
    // A missing source is a system error and not one of the worded refusals, so the exception type
    // is checked instead of a message.
    EXPECT_THROW(encrypt_file(file(QStringLiteral("missing")), target, BACKUP_CRYPTO_PASSWORD), std::system_error);
    EXPECT_TRUE(no_target(target));
}

TEST_F(BackupCrypto, FileDigestIsTheLowerCaseSha256OfTheBytes)
{
    write_archive_file(file(QStringLiteral("abc")), QByteArray("abc"));
    // This is the well-known SHA-256 test value for "abc", which checks the result against
    // something other than Qt's own hash.
    EXPECT_EQ(file_sha256(file(QStringLiteral("abc"))),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The length is not a multiple of 1 MiB, so a digest computed in blocks has to handle a short
    // last one.
    const QByteArray big = random_bytes(2 * 1048576 + 7, 4);
    write_archive_file(file(QStringLiteral("big")), big);
    EXPECT_EQ(file_sha256(file(QStringLiteral("big"))),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex()));
}

TEST_F(BackupCrypto, TheVaultKeepsOnlyASaltedVerifier)
{
    // An INI file in the test folder keeps the vault away from the user's real settings and lets
    // the test inspect each stored key.
    QSettings settings(file(QStringLiteral("settings.ini")), QSettings::IniFormat);
    BackupPasswordVault vault(&settings);
    EXPECT_FALSE(vault.is_configured());
    // Without a stored verifier no password may validate, not even one that satisfies the length
    // rule.
    EXPECT_FALSE(vault.validate(BACKUP_CRYPTO_PASSWORD));
    EXPECT_EQ(refusal_of([&] { vault.configure(QStringLiteral("۱۲۳۴۵۶۷")); }),
              QStringLiteral("رمز بازیابی باید حداقل ۸ نویسه باشد."));
    // The length rule has to be applied before anything is stored, or a refused password would
    // leave a half-configured vault.
    EXPECT_TRUE(settings.allKeys().isEmpty());

    // The mixed case lets the test see that the password is compared exactly, without folding
    // case.
    const QString mixed = QStringLiteral("Recovery-Pass");
    vault.configure(mixed);
    EXPECT_TRUE(vault.is_configured());
    EXPECT_TRUE(vault.validate(mixed));
    EXPECT_FALSE(vault.validate(QStringLiteral("recovery-pass")));
    const QString salt = settings.value(QStringLiteral("cloud_backup/password_salt")).toString();
    const QString verifier = settings.value(QStringLiteral("cloud_backup/password_verifier")).toString();
    // Both values are hexadecimal: 32 digits for a 16-byte salt and 64 for a 32-byte verifier.
    // Lower case matters because the verifier is compared below with Python's lower-case hex
    // output.
    EXPECT_EQ(salt.size(), 32);
    EXPECT_EQ(verifier.size(), 64);
    EXPECT_EQ(verifier, verifier.toLower());
    for (const QString& key : settings.allKeys()) EXPECT_FALSE(settings.value(key).toString().contains(mixed));

    // The verifier is PBKDF2-HMAC-SHA256 of the UTF-8 password, 200,000 rounds.
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(
        "import hashlib,sys;print(hashlib.pbkdf2_hmac('sha256',sys.argv[1].encode(),bytes.fromhex(sys.argv[2]),200000,32).hex())"),
        mixed, salt});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), verifier);

    vault.configure(mixed);
    // Setting the same password again must draw a new salt, so equal passwords do not leave equal
    // verifiers.
    EXPECT_NE(settings.value(QStringLiteral("cloud_backup/password_salt")).toString(), salt);
    EXPECT_TRUE(vault.validate(mixed));
}
