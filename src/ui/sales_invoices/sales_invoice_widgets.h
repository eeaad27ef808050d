#pragma once
// What the sales invoice screens share: the status and method vocabularies,
// the date editor, the quantity field and the editor's line row.

#include "app/domain/records/sales_records.h"

#include <QDoubleSpinBox>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

struct PaymentColors {
    const char* background;
    const char* text;
};
// The label of a payment status ("تسویهنشده", ...); the stored value when unknown.
QString payment_label(const QString& status);
PaymentColors payment_colors(const QString& status);
// The receipt methods in the order of the receipt dialog's list: (key, label).
const std::vector<std::pair<QString, QString>>& RECEIPT_METHODS();
// "نهایی", "پیشنویس", "باطلشده".
QString document_status_label(const QString& status);

// A Jalali date editor set to today, with its calendar popup.
QDateEdit* date_editor(QWidget* parent = nullptr);
// Sets the editor to a stored date text; an unreadable or missing day leaves it as it was.
void set_date(QDateEdit* editor, const QString& text);

// A quantity that takes "." and "٫" as the decimal point and digits of any
// script; a plain spin box under the Persian locale would read "2.5" as 25.
class QuantitySpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit QuantitySpinBox(QWidget* parent = nullptr);
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    QLineEdit* editor() const { return lineEdit(); }
};

// One line of the editor's table, its widgets placed in the given row.
class InvoiceItemRow : public QObject {
    Q_OBJECT
public:
    InvoiceItemRow(QTableWidget* table, int row, std::function<void()> changed, QObject* parent = nullptr);

    SalesInvoiceLineValues values() const;
    void load(const SalesInvoiceLine& line);
    void update_total();

    QLineEdit* description;
    QuantitySpinBox* quantity;
    QComboBox* unit;
    QLineEdit* unit_price;
    QLineEdit* discount;
    QLabel* total;
    QPushButton* remove;
};
