#pragma once
// The cheque leaf templates of the open pharmacy and their scanned leaf
// images. Images live as file names in one "check_templates" folder shared by
// every pharmacy, so each name carries the account id and the pharmacy file's
// stem: a pharmacy can neither reach nor delete another's scans. Changes need
// "checks.manage".

#include "app/application/services/access_guard.h"
#include "app/domain/check_print_template.h"

#include <QString>

#include <memory>

class Database;

extern const QString CHECK_IMAGE_SAVE_FAILED_MESSAGE;    // "ذخیره تصویر انجام نشد: "
extern const QString CHECK_IMAGE_DELETE_FAILED_MESSAGE;  // "حذف فایل انجام نشد: "

class CheckPrintService {
public:
    // An empty folder means "check_templates" in the data folder.
    CheckPrintService(std::shared_ptr<Database> database, AccessGuard guard, QString image_folder = QString());

    bool can_manage() const;
    // Printing a cheque, like its templates, needs the cheques right: PermissionError without it.
    void require_printing() const;
    const QString& image_folder() const { return m_folder; }

    // The stored template of a bank account, its vanished images dropped.
    CheckPrintTemplate load_template(qint64 account_id) const;
    void save_template(qint64 account_id, const CheckPrintTemplate& value) const;

    // Copies a scanned leaf into the folder and gives the copy's file name;
    // the same scan added twice gives the same name and one file.
    QString store_image(qint64 account_id, const QString& source) const;
    // Deletes a copy of this pharmacy's account; anything else is left alone.
    void delete_image(qint64 account_id, const QString& name) const;

    // The absolute path of an image name when it is a regular file directly in the folder; else empty.
    QString image_file(const QString& name) const;
    // Keeps the images whose files exist; the active image joins the list or is cleared.
    void drop_missing_images(CheckPrintTemplate& value) const;

private:
    QString name_prefix(qint64 account_id) const;

    std::shared_ptr<Database> m_database;
    AccessGuard m_guard;
    QString m_folder;
    QString m_stem;
};
