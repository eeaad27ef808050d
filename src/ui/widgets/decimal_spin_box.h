#pragma once
// A measure typed the way people type it: "." "٫" or "," as the decimal
// point and Persian or ASCII digits alike, shown back in the widget's locale.
// A plain spin box under the Persian locale reads "2.5" as 2.

#include <QDoubleSpinBox>

class DecimalSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DecimalSpinBox(QWidget* parent = nullptr);
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;

private:
    // The typed number without prefix and suffix, in ASCII digits with "." as its point.
    QString plain(const QString& text) const;
};
