#pragma once
// Form builders the business pages share.

#include <QComboBox>
#include <QString>

class QVBoxLayout;
class QWidget;

// A caption above its editor, the caption against the right edge.
QVBoxLayout* labeled(const QString& title, QWidget* editor);

// A drop-down whose popup is solid white, shows at most 12 rows and has no scroller strips.
class ModernComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ModernComboBox(QWidget* parent = nullptr);
    void showPopup() override;
};
