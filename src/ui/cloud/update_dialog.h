#pragma once
// The installer of one release: streams the file into the Downloads folder
// under "<name>.part", checks its size and SHA-256 digest, renames it into
// place and only then starts it as a detached process.

#include "app/application/cloud_context.h"
#include "app/updates/update_manager.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCloseEvent;
class QFile;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;

// Where installers are saved: the user's Downloads folder unless a test
// points it elsewhere.
std::function<QString()>& downloads_folder_seam();

// The base name the installer is saved under: the last component of the
// release's file name, else "KalvenTora-<version>-Setup.exe".
QString installer_file_name(const ReleaseInfo& release);
// "حجم فایل: ۵۰.۰ مگابایت" for 52,428,800 bytes.
QString installer_size_text(qint64 bytes);

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    // The download ends after this long without a byte; it has no overall
    // deadline, since a large installer on a slow line takes long.
    static constexpr int kInactivityMs = 30000;

    // The token and device id go only to the service's own origin.
    UpdateDialog(ReleaseInfo release, CloudContext cloud, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // Silences and releases a running download; closes and removes the part file.
    void shutdown();
    bool installer_launched() const { return m_installer_launched; }
    void set_inactivity_timeout(int ms) { m_inactivity_ms = ms; }
    const QString& output_path() const { return m_output_path; }

    QPushButton* download_button() const { return m_download; }
    QPushButton* cancel_button() const { return m_cancel; }
    QLabel* status_label() const { return m_status; }
    QProgressBar* progress_bar() const { return m_progress; }

public Q_SLOTS:
    void start_download();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void send(const QUrl& url);
    void write_available();
    void check_announced_size();
    void refuse_oversize();
    void download_progress(qint64 received, qint64 total);
    void download_finished();
    void fail(const QString& message);
    void discard_part_file();

    ReleaseInfo m_release;
    CloudContext m_cloud;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    QFile* m_output = nullptr;
    QString m_output_path;  // the installer's own name, written only after the checks
    QString m_part_path;
    int m_redirects = 0;
    int m_inactivity_ms = kInactivityMs;
    qint64 m_received = 0;  // of the installer's body on the current address
    bool m_oversize = false;
    bool m_installer_launched = false;

    QPushButton* m_download = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
};
