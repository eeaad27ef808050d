#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// An attached picture at a readable size; anything that does not load as an
// image shows a notice instead.
class AttachmentPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit AttachmentPreviewDialog(const QString& path, QWidget* parent = nullptr);

    QLabel* view() const { return m_view; }

private:
    QLabel* m_view = nullptr;
};
