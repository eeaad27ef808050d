/*
 * Reads the picture once, in the constructor, and puts either the scaled image or a notice into
 * the same label.
 */
#include "ui/expenses/attachment_preview_dialog.h"

#include "ui/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

AttachmentPreviewDialog::AttachmentPreviewDialog(const QString& path, QWidget* parent)
    : QDialog(parent)
{
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setWindowTitle(QStringLiteral("پیشنمایش پیوست"));
    setMinimumSize(820, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    m_view = new QLabel(this);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setStyleSheet(QStringLiteral("background:#F1F3F6; border-radius:8px;"));
    m_view->setTextFormat(Qt::PlainText);
    m_view->setWordWrap(true);
    QImageReader reader(path);
    // Applies the orientation stored in a photo, which would otherwise appear on its side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // Null covers a missing file as well as one that cannot be decoded.
    if (image.isNull()) {
        m_view->setText(QStringLiteral("این فایل تصویر قابل پیشنمایش نیست و با برنامه پیشفرض سیستم باز میشود."));
    } else {
        // Fits the picture into 780 by 550 without distortion: 4000 by 3000 becomes about 733 by
        // 550. Smaller pictures are enlarged to the same limits.
        m_view->setPixmap(QPixmap::fromImage(image.scaled(780, 550, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    layout->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
