#pragma once
// Copies of the files users attach to expenses, kept in the "attachments"
// folder of the data folder. Deletion acts only on regular files whose
// resolved path lies inside that folder, so a stored path from the database
// can never remove a file elsewhere.

#include <QString>

extern const QString ATTACHMENT_NOT_FOUND_MESSAGE;  // "فایل پیوست پیدا نشد."
// An extension too long for the copy's name to fit the file system.
extern const QString ATTACHMENT_EXTENSION_INVALID_MESSAGE;

class AttachmentStorage {
public:
    // An empty root means "attachments" in the data folder; created with its parents.
    explicit AttachmentStorage(const QString& root = QString());

    const QString& root() const { return m_root; }

    // Copies a regular file (a leading "~" is the home folder) under a random
    // name with the source's lower-case extension; returns the copy's path.
    QString save(const QString& source) const;

    // Whether a path names a regular file inside the root once links are resolved.
    bool holds(const QString& stored_path) const;

    // Removes a stored copy; anything outside the root, missing or not a
    // regular file is left alone. Never fails.
    void delete_file(const QString& stored_path) const;

private:
    QString m_root;
};
