#pragma once
// Persian form content sits against the physical right edge of its field.
// One application-wide filter re-aligns text fields, editors and dialog labels
// each time they are polished or shown, and makes every date edit a Jalali field.

#include <QObject>
#include <Qt>

class QApplication;
class QEvent;
class QWidget;

inline constexpr Qt::Alignment RIGHT_EDGE = Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute;

class FormAlignmentFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one filter on the application; the application owns it.
FormAlignmentFilter* install_form_alignment(QApplication* app);

void align_form_widget(QWidget* widget);
