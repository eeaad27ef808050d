#pragma once
// The account form and the transfer form. Each fills from a record, checks
// itself on accept and hands its values to the save action it was given; a
// refused save leaves the form open with what was typed.

#include "app/domain/records/account_records.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

extern const QString ACCOUNT_KIND_CASH_LABEL;  // "صندوق نقدی"
extern const QString ACCOUNT_KIND_BANK_LABEL;  // "حساب بانکی"
extern const QString ACCOUNT_KIND_POS_LABEL;   // "کارتخوان"
QString account_kind_label(const QString& kind);

class AccountDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<bool(const AccountValues&)>;
    AccountDialog(std::optional<Account> account, const std::vector<Account>& suggestions, Save save,
                  QWidget* parent = nullptr);

    // Throws std::invalid_argument when the opening balance is not a number.
    AccountValues values() const;
    void accept() override;

    QLineEdit* name_edit() const { return m_name; }
    QComboBox* kind_box() const { return m_kind; }
    QLineEdit* account_number_edit() const { return m_account_number; }
    QLineEdit* opening_edit() const { return m_opening; }
    QLineEdit* terminal_edit() const { return m_terminal; }
    QCheckBox* active_box() const { return m_active; }

private:
    void kind_changed();

    Save m_save;
    QLineEdit* m_name;
    QComboBox* m_kind;
    QLineEdit* m_bank_name;
    QLineEdit* m_account_number;
    QLineEdit* m_card_number;
    QLineEdit* m_opening;
    QLineEdit* m_terminal;
    QComboBox* m_linked;
    QPlainTextEdit* m_description;
    QCheckBox* m_active;
};

class AccountTransferDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<bool(const AccountTransferValues&)>;
    // accounts: the service's list; the form offers the active cash and bank ones.
    AccountTransferDialog(const std::vector<Account>& accounts, std::optional<AccountTransfer> transfer, Save save,
                          QWidget* parent = nullptr);

    // Throws std::invalid_argument when an amount is not a number.
    AccountTransferValues values() const;
    void accept() override;

    QComboBox* source_box() const { return m_source; }
    QComboBox* destination_box() const { return m_destination; }
    QLineEdit* amount_edit() const { return m_amount; }
    QDateEdit* date_edit() const { return m_date; }
    QLabel* source_hint() const { return m_source_hint; }
    void choose_receipt();
    void forget_receipt();

private:
    void source_changed();
    void show_receipt();

    Save m_save;
    std::vector<Account> m_offered;
    QComboBox* m_source;
    QComboBox* m_destination;
    QLineEdit* m_amount;
    QLineEdit* m_fee;
    QDateEdit* m_date;
    QLineEdit* m_tracking;
    QLineEdit* m_notes;
    QLabel* m_source_hint;
    QLabel* m_receipt_label;
    QString m_receipt;
};
