/*
 * Encrypts and decrypts backup files under a password, hashes files, and keeps a verifier for the
 * password in the settings. An encrypted file is a header of magic, salt and nonce, then the
 * content, then a tag. PBKDF2 turns password and salt into two keys: one drives an HMAC-SHA256
 * counter keystream XORed over the content, the other authenticates the header and the encrypted
 * bytes. Both directions work in units through a ".part" file, which is renamed to the target only
 * after everything succeeded, for decryption including the tag comparison.
 */
#include "app/infrastructure/backup/backup_crypto.h"

#include <QFile>
#include <QSettings>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {
const QString SHORT_PASSWORD = QStringLiteral("رمز بازیابی باید حداقل ۸ نویسه باشد.");
const QString TOO_SMALL = QStringLiteral("فایل پشتیبان معتبر نیست.");
const QString BAD_MAGIC = QStringLiteral("قالب فایل پشتیبان معتبر نیست.");
const QString TRUNCATED = QStringLiteral("فایل پشتیبان ناقص است.");
const QString BAD_TAG = QStringLiteral("رمز بازیابی نادرست است یا فایل تغییر کرده است.");
const QString SETTINGS_GROUP = QStringLiteral("cloud_backup");
// The output size of HMAC-SHA256 in bytes, which is also the size of one keystream block.
constexpr int kBlock = 32;
#ifdef KALVENTORA_FUZZ_KDF_ROUNDS
constexpr int kFileRounds = KALVENTORA_FUZZ_KDF_ROUNDS;  // fuzz builds only: a reader fast enough to explore
#else
// The file does not carry this number, so a file can be read only with the rounds it was written
// with.
constexpr int kFileRounds = SVB_KDF_ITERATIONS;
#endif

std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Reads errno first, so it must be called directly after the failed system call, before anything
// else can change it.
[[noreturn]] void io_failure(const char* what, const QString& path)
{
    const std::error_code error(errno, std::generic_category());
    throw std::filesystem::filesystem_error(what, std::filesystem::path(local_path(path)), error);
}

// Key material that is wiped when it goes out of scope.
template <size_t N>
struct Secret {
    std::array<unsigned char, N> bytes{};
    ~Secret() { OPENSSL_cleanse(bytes.data(), N); }
    unsigned char* data() { return bytes.data(); }
};

class SecretText {
public:
    // Holds its own UTF-8 copy of the password, the form PBKDF2 takes, so the destructor can wipe
    // that copy.
    explicit SecretText(const QString& password) : m_utf8(password.toUtf8()) {}
    ~SecretText() { OPENSSL_cleanse(m_utf8.data(), size_t(m_utf8.size())); }
    const char* data() const { return m_utf8.constData(); }
    int size() const { return int(m_utf8.size()); }

private:
    QByteArray m_utf8;
};

void require_length(const QString& password)
{
    // Counts code points rather than UTF-16 units: four emoji outside the basic plane are eight
    // units but four characters, and are refused.
    if (password.toUcs4().size() < 8) throw BackupPasswordError(SHORT_PASSWORD);
}

void random_bytes(unsigned char* out, int n)
{
    // Any result but 1 means the bytes must not be used, so no salt or nonce is made from them.
    if (RAND_bytes(out, n) != 1) throw std::runtime_error("secure random source failed");
}

void pbkdf2(const QString& password, const unsigned char* salt, int salt_size, int iterations, unsigned char* out,
            int out_size)
{
    const SecretText utf8(password);
    if (PKCS5_PBKDF2_HMAC(utf8.data(), utf8.size(), salt, salt_size, iterations, EVP_sha256(), out_size, out) != 1)
        throw std::runtime_error("key derivation failed");
}

// One HMAC-SHA256 key, set once; restart() begins a new message under the
// same key without building a new context.
class Hmac {
public:
    // Construction also begins the first message, so a one-message user such as the file tag can
    // call update at once.
    Hmac(const unsigned char* key, size_t size)
    {
        m_mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        m_ctx = m_mac ? EVP_MAC_CTX_new(m_mac) : nullptr;
        char digest[] = "SHA256";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
        if (!m_ctx || EVP_MAC_init(m_ctx, key, size, params) != 1) {
            // The destructor does not run when a constructor throws, so what was fetched is
            // released here.
            release();
            throw std::runtime_error("HMAC-SHA256 is not available");
        }
    }
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;
    ~Hmac() { release(); }

    void restart()
    {
        // A null key tells OpenSSL to keep the key and digest already set.
        if (EVP_MAC_init(m_ctx, nullptr, 0, nullptr) != 1) throw std::runtime_error("HMAC restart failed");
    }
    void update(const unsigned char* data, size_t size)
    {
        if (size && EVP_MAC_update(m_ctx, data, size) != 1) throw std::runtime_error("HMAC update failed");
    }
    void final(unsigned char* out)
    {
        size_t written = 0;
        // OpenSSL is given the room in out, so the caller's buffer must hold kBlock bytes. A new
        // message needs restart() afterwards.
        if (EVP_MAC_final(m_ctx, out, &written, kBlock) != 1 || written != kBlock)
            throw std::runtime_error("HMAC final failed");
    }

private:
    void release()
    {
        EVP_MAC_CTX_free(m_ctx);
        EVP_MAC_free(m_mac);
        m_ctx = nullptr;
        m_mac = nullptr;
    }
    EVP_MAC* m_mac = nullptr;
    EVP_MAC_CTX* m_ctx = nullptr;
};

// One derivation gives 64 bytes: the first 32 are the encryption key, the last 32 the
// authentication key, so the two uses do not share a key.
struct FileKeys {
    Secret<64> derived;
    const unsigned char* encryption() const { return derived.bytes.data(); }
    const unsigned char* authentication() const { return derived.bytes.data() + 32; }
};

void derive(const QString& password, const unsigned char* salt, FileKeys& keys)
{
    // Checked when decrypting too, so a short password is reported as short before the slow
    // derivation starts.
    require_length(password);
    pbkdf2(password, salt, SVB_SALT_SIZE, kFileRounds, keys.derived.data(), 64);
}

// The keystream of one work unit: blocks counter, counter + 1, ... XORed into
// `data` in place. Returns the block after the last one used.
uint64_t xor_keystream(Hmac& stream, const unsigned char* nonce, uint64_t counter, unsigned char* data, size_t size)
{
    // Each block is the HMAC of the nonce followed by the counter as eight bytes, highest first:
    // counter 258 ends in the bytes 1 and 2. XOR undoes itself, so the same function encrypts and
    // decrypts.
    unsigned char message[SVB_NONCE_SIZE + 8];
    std::memcpy(message, nonce, SVB_NONCE_SIZE);
    unsigned char block[kBlock];
    for (size_t offset = 0; offset < size; offset += kBlock, ++counter) {
        for (int i = 0; i < 8; ++i) message[SVB_NONCE_SIZE + i] = static_cast<unsigned char>(counter >> (56 - 8 * i));
        stream.restart();
        stream.update(message, sizeof message);
        stream.final(block);
        // The last block may be used in part, but its counter is spent: 70 bytes take three
        // blocks, the last for 6 bytes. The caller passes the returned counter on, and both
        // directions must cut the content into the same units to stay aligned.
        const size_t n = std::min<size_t>(kBlock, size - offset);
        for (size_t i = 0; i < n; ++i) data[offset + i] ^= block[i];
    }
    OPENSSL_cleanse(block, sizeof block);
    return counter;
}

class Fd {
public:
    // The mode matters only when the flags let open create the file.
    Fd(const QString& path, int flags, mode_t mode = 0644) : m_fd(::open(local_path(path).c_str(), flags | O_CLOEXEC, mode))
    {
        if (m_fd < 0) io_failure("cannot open", path);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    void close(const QString& path)
    {
        const int fd = m_fd;
        // Given up before closing, so the destructor does not close the same number again if this
        // throws.
        m_fd = -1;
        if (::close(fd) != 0) io_failure("cannot close", path);
    }

private:
    int m_fd;
};

// Reads up to `size` bytes; fewer only at the end of the file.
size_t read_some(const Fd& fd, unsigned char* out, size_t size, const QString& path)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd.get(), out + got, size - got);
        // A signal may interrupt the read before any byte came; that is no failure and is tried
        // again. Short reads are gathered until size is reached, which lets callers take a short
        // result as the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) io_failure("cannot read", path);
        if (n == 0) break;
        got += size_t(n);
    }
    return got;
}

void write_all(const Fd& fd, const unsigned char* data, size_t size, const QString& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd.get(), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) io_failure("cannot write", path);
        // A write may take only part of the data, so the loop moves on by what was accepted.
        data += n;
        size -= size_t(n);
    }
}

void finish_file(Fd& fd, const QString& path)
{
    // Flushing before the rename means the final name is given only to content the system has
    // reported as written. The close is checked too, as it can report a late write error.
    if (::fsync(fd.get()) != 0) io_failure("cannot flush", path);
    fd.close(path);
}

void make_parent(const QString& target)
{
    const std::filesystem::path parent = std::filesystem::path(local_path(target)).parent_path();
    // A bare file name has an empty parent, which create_directories must not be given.
    if (!parent.empty()) std::filesystem::create_directories(parent);
}

// The result is ignored: the file may not exist, and the failure being handled matters more.
void remove_quietly(const QString& path) { ::unlink(local_path(path).c_str()); }

void rename_into_place(const QString& from, const QString& to)
{
    // The part file lies beside its target, so this stays within one folder and replaces an
    // existing target in one step.
    if (::rename(local_path(from).c_str(), local_path(to).c_str()) != 0) io_failure("cannot rename to", to);
}

qint64 file_size(const QString& path)
{
    struct stat st {};
    if (::stat(local_path(path).c_str(), &st) != 0) io_failure("cannot read", path);
    return qint64(st.st_size);
}

QString hex(const unsigned char* data, size_t size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).toHex());
}

// A failure on the temporary file is told by the file's own name.
[[noreturn]] void rethrow_as_target(const std::filesystem::filesystem_error& e, const QString& part, const QString& target)
{
    // With target "b.bak", an error on "b.bak.part" is told as one on "b.bak". Errors on other
    // paths, such as the source, pass unchanged.
    if (e.path1() != std::filesystem::path(local_path(part))) throw e;
    throw std::filesystem::filesystem_error("cannot write", std::filesystem::path(local_path(target)), e.code());
}

void encrypt_into(const QString& source, const QString& part, const QString& password, const ByteProgress& progress)
{
    unsigned char header[SVB_HEADER_SIZE];
    std::memcpy(header, SVB_MAGIC, 4);
    // Salt and nonce are new for each file, so the same password does not repeat a keystream.
    random_bytes(header + 4, SVB_SALT_SIZE);
    random_bytes(header + 4 + SVB_SALT_SIZE, SVB_NONCE_SIZE);
    FileKeys keys;
    derive(password, header + 4, keys);
    Hmac stream(keys.encryption(), 32);
    Hmac tag(keys.authentication(), 32);
    // The header goes into the tag first, so a changed salt or nonce is noticed as well as changed
    // content.
    tag.update(header, sizeof header);

    make_parent(part);
    // Opened before the part file, so a missing source leaves no output behind.
    Fd in(source, O_RDONLY);
    // Used for progress only; the loop runs to the end that reading finds.
    const qint64 total = file_size(source);
    Fd out(part, O_WRONLY | O_CREAT | O_TRUNC);
    write_all(out, header, sizeof header, part);
    std::vector<unsigned char> unit(BACKUP_CHUNK_SIZE);
    uint64_t counter = 0;
    qint64 done = 0;
    for (;;) {
        const size_t n = read_some(in, unit.data(), unit.size(), source);
        if (n == 0) break;
        counter = xor_keystream(stream, header + 4 + SVB_SALT_SIZE, counter, unit.data(), n);
        write_all(out, unit.data(), n, part);
        // The tag covers the encrypted bytes, so it is updated after the XOR here, while
        // decryption updates it before.
        tag.update(unit.data(), n);
        done += qint64(n);
        if (progress) progress(done, total);
        if (n < unit.size()) break;
    }
    unsigned char mac[SVB_TAG_SIZE];
    tag.final(mac);
    write_all(out, mac, sizeof mac, part);
    finish_file(out, part);
}

void decrypt_into(const QString& source, const QString& part, const QString& password, const ByteProgress& progress)
{
    const qint64 size = file_size(source);
    // A file of just header and tag, without content, is refused as well.
    if (size <= SVB_OVERHEAD) throw BackupPasswordError(TOO_SMALL);
    Fd in(source, O_RDONLY);
    unsigned char header[SVB_HEADER_SIZE];
    if (read_some(in, header, sizeof header, source) != sizeof header) throw BackupPasswordError(TRUNCATED);
    if (std::memcmp(header, SVB_MAGIC, 4) != 0) throw BackupPasswordError(BAD_MAGIC);
    FileKeys keys;
    derive(password, header + 4, keys);
    Hmac stream(keys.encryption(), 32);
    Hmac tag(keys.authentication(), 32);
    tag.update(header, sizeof header);

    // The content's length comes from the file size, so the loop stops where the stored tag
    // begins.
    const qint64 total = size - SVB_OVERHEAD;
    make_parent(part);
    // The decrypted content is created readable and writable by its owner alone.
    Fd out(part, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<unsigned char> unit(BACKUP_CHUNK_SIZE);
    uint64_t counter = 0;
    qint64 remaining = total;
    while (remaining > 0) {
        const size_t want = size_t(std::min<qint64>(remaining, BACKUP_CHUNK_SIZE));
        const size_t n = read_some(in, unit.data(), want, source);
        // The file ended before the size measured at the start, for example because it was
        // shortened meanwhile.
        if (n == 0) throw BackupPasswordError(TRUNCATED);
        tag.update(unit.data(), n);
        counter = xor_keystream(stream, header + 4 + SVB_SALT_SIZE, counter, unit.data(), n);
        write_all(out, unit.data(), n, part);
        remaining -= qint64(n);
        if (progress) progress(total - remaining, total);
    }
    unsigned char stored[SVB_TAG_SIZE];
    const size_t tag_read = read_some(in, stored, sizeof stored, source);
    unsigned char computed[SVB_TAG_SIZE];
    tag.final(computed);
    finish_file(out, part);
    // CRYPTO_memcmp takes the same time wherever the bytes differ. A wrong password and a changed
    // file both end in a different tag and cannot be told apart, hence one message; the throw
    // keeps the part file from being renamed.
    if (tag_read != sizeof stored || CRYPTO_memcmp(computed, stored, sizeof stored) != 0)
        throw BackupPasswordError(BAD_TAG);
}
}  // namespace

QString encrypt_file(const QString& source, const QString& target, const QString& password,
                     const ByteProgress& progress)
{
    // Checked before any file is touched. A later failure removes the part file, and an earlier
    // target stays as it was unless the rename had succeeded.
    require_length(password);
    const QString part = target + QStringLiteral(".part");
    try {
        encrypt_into(source, part, password, progress);
        rename_into_place(part, target);
    } catch (const std::filesystem::filesystem_error& e) {
        remove_quietly(part);
        rethrow_as_target(e, part, target);
    } catch (...) {
        remove_quietly(part);
        throw;
    }
    // The digest is of the encrypted file, read back under its final name.
    return file_sha256(target);
}

void decrypt_file(const QString& source, const QString& target, const QString& password, const ByteProgress& progress)
{
    const QString part = target + QStringLiteral(".part");
    try {
        decrypt_into(source, part, password, progress);
        rename_into_place(part, target);
    } catch (const std::filesystem::filesystem_error& e) {
        remove_quietly(part);
        // Unlike encryption, a failure also removes whatever stood under the target name, so an
        // older file there cannot pass for the result.
        remove_quietly(target);
        rethrow_as_target(e, part, target);
    } catch (...) {
        remove_quietly(part);
        remove_quietly(target);
        throw;
    }
}

QString file_sha256(const QString& path)
{
    Fd in(path, O_RDONLY);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 failed");
    std::vector<unsigned char> unit(BACKUP_CHUNK_SIZE);
    for (;;) {
        const size_t n = read_some(in, unit.data(), unit.size(), path);
        if (n > 0 && EVP_DigestUpdate(ctx.get(), unit.data(), n) != 1) throw std::runtime_error("SHA-256 failed");
        // read_some returns less than a full unit only at the end. An empty file gives the digest
        // of no data.
        if (n < unit.size()) break;
    }
    unsigned char digest[32];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) throw std::runtime_error("SHA-256 failed");
    return hex(digest, length);
}

BackupPasswordVault::BackupPasswordVault(QSettings* settings) : m_settings(settings)
{
    // Settings passed in are borrowed and must outlive the vault; the object made here is kept in
    // m_owned for the destructor.
    if (!m_settings) {
        m_owned = new QSettings(QStringLiteral("SorenVald"), QStringLiteral("PharmacyAccounting"));
        m_settings = m_owned;
    }
}

BackupPasswordVault::~BackupPasswordVault() { delete m_owned; }

QSettings& BackupPasswordVault::settings() const { return *m_settings; }

bool BackupPasswordVault::is_configured() const
{
    QSettings& s = settings();
    return !s.value(SETTINGS_GROUP + QStringLiteral("/password_salt")).toString().isEmpty() &&
           !s.value(SETTINGS_GROUP + QStringLiteral("/password_verifier")).toString().isEmpty();
}

void BackupPasswordVault::configure(const QString& password)
{
    require_length(password);
    // Stores a random salt and a value derived from the password, not the password itself.
    // Configuring again replaces both, after which the former password no longer validates.
    unsigned char salt[16];
    random_bytes(salt, sizeof salt);
    Secret<32> verifier;
    pbkdf2(password, salt, sizeof salt, VERIFIER_ITERATIONS, verifier.data(), 32);
    QSettings& s = settings();
    s.setValue(SETTINGS_GROUP + QStringLiteral("/password_salt"), hex(salt, sizeof salt));
    s.setValue(SETTINGS_GROUP + QStringLiteral("/password_verifier"), hex(verifier.data(), 32));
    s.sync();
}

bool BackupPasswordVault::validate(const QString& password) const
{
    QSettings& s = settings();
    const QString salt_text = s.value(SETTINGS_GROUP + QStringLiteral("/password_salt")).toString();
    const QByteArray stored = s.value(SETTINGS_GROUP + QStringLiteral("/password_verifier")).toString().toLatin1();
    // Without a stored salt and verifier no password matches, and the derivation is skipped.
    if (salt_text.isEmpty() || stored.isEmpty()) return false;
    const QByteArray salt = QByteArray::fromHex(salt_text.toLatin1());
    Secret<32> computed;
    // Must use the same iterations and output size as configure(), or a right password would not
    // match.
    pbkdf2(password, reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), VERIFIER_ITERATIONS,
           computed.data(), 32);
    const QByteArray text = QByteArray(reinterpret_cast<const char*>(computed.data()), 32).toHex();
    // The sizes are compared first because CRYPTO_memcmp reads that many bytes from both. The
    // computed text is 64 lowercase hex digits, the form configure() stores.
    return text.size() == stored.size() && CRYPTO_memcmp(text.constData(), stored.constData(), size_t(text.size())) == 0;
}
