/*
 * Declares a form that works in three ways: one whole-day entry, a day gathered shift by shift, or
 * the change of an existing sale, which the presence of m_sale decides. Field contents pass
 * through checked_values() into a DailySaleValues. In shift mode each such record joins m_pending,
 * may go back into the fields through edit_pending_shift(), and is copied to m_shift_values by
 * accept(). Once the dialog is accepted, the opener reads shift_values() and result_values(). The
 * mode, the lock on it and the pending list depend on each other, so they are changed through the
 * methods here.
 */
#pragma once
// The form of one business date's sales: one whole-day record, or the day's
// shifts collected one by one and handed back together. The dialog only
// collects and checks; the page that opened it saves the result.

#include "app/domain/records/account_records.h"
#include "app/domain/records/sales_records.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class AccountService;
class SalesService;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

extern const QString SALES_SAVE_TITLE;  // "ثبت فروش"

class SalesDialog : public QDialog {
    Q_OBJECT
public:
    // Passing a sale opens the dialog for editing, which closes the mode switch and the shift
    // list; without one a new record is entered.
    SalesDialog(std::shared_ptr<SalesService> service, std::shared_ptr<AccountService> account_service,
                std::optional<DailySale> sale = std::nullopt, QWidget* parent = nullptr);

    QDateEdit* date() const { return m_date; }
    QDateEdit* quick_date() const { return m_quick_date; }

    void select_entry_mode(bool shift_mode);
    bool shift_mode() const { return m_shift_mode; }
    bool editing() const { return m_sale.has_value(); }
    // The form's record; throws UserError with the first failing check's text.
    DailySaleValues values() const;
    // Closes the dialog only after the checks pass. A failed check leaves it open with the stored
    // results untouched.
    void accept() override;

    // After a day of shifts this holds the first of them, so look at shift_values() first to tell
    // the two outcomes apart.
    const std::optional<DailySaleValues>& result_values() const { return m_values; }
    // Empty after a whole-day or edited record; otherwise one record per shift in list order, all
    // with the same sale date and is_shift set.
    const std::vector<DailySaleValues>& shift_values() const { return m_shift_values; }

    // The shift workflow.
    void add_current_shift();
    void start_new_shift();
    // The index is a position in pending_shifts(), and one out of range is ignored. Positions
    // after a removed shift move down by one, so don't keep an index across calls.
    void edit_pending_shift(int index);
    void delete_pending_shift(int index);
    // Tells whether clearing or overwriting the form would lose something the user entered.
    bool current_shift_has_data() const;
    void reset_shift_form();
    void load_shift_values(const DailySaleValues& values);
    void refresh_shift_table();
    const std::vector<DailySaleValues>& pending_shifts() const { return m_pending; }

    // The form's editors, for the page and for tests.
    struct PosEntry {
        // Identifies the row: remove_pos_entry() takes this pointer rather than an index.
        QFrame* frame = nullptr;
        QLineEdit* amount = nullptr;
        QComboBox* terminal = nullptr;
        QComboBox* destination = nullptr;
        QPushButton* remove = nullptr;
        // Carried with the row although it has no editor here. Non-blank notes make the row count
        // as data even when the amount is zero.
        QString notes;
    };
    struct InsuranceEntry {
        QFrame* frame = nullptr;
        QLineEdit* amount = nullptr;
        QLineEdit* insurer = nullptr;
        // Not looked at by current_shift_has_data(), so a changed due date alone does not make the
        // form count as filled.
        QDateEdit* due_date = nullptr;
        QPushButton* remove = nullptr;
        QString notes;
    };
    const std::vector<PosEntry>& pos_entries() const { return m_pos_entries; }
    const std::vector<InsuranceEntry>& insurance_entries() const { return m_insurance_entries; }
    QComboBox* shift_name() const { return m_shift_name; }
    QComboBox* operator_name() const { return m_operator; }
    QLineEdit* cash() const { return m_cash; }
    QComboBox* cash_box() const { return m_cash_box; }
    QLineEdit* discounts() const { return m_discounts; }
    QLineEdit* returns() const { return m_returns; }
    QComboBox* return_account() const { return m_return_account; }
    QLineEdit* notes() const { return m_notes; }
    QLabel* pos_total() const { return m_pos_total; }
    QLabel* insurance_total() const { return m_insurance_total; }
    QPushButton* whole_day_button() const { return m_whole_day_button; }
    QPushButton* shift_button() const { return m_shift_button; }
    QPushButton* save_button() const { return m_save; }
    QPushButton* add_shift_button() const { return m_add_shift; }
    QPushButton* new_shift_button() const { return m_new_shift; }
    QLabel* shift_summary() const { return m_shift_summary; }
    QTableWidget* shift_table() const { return m_shift_table; }
    QWidget* shift_bar() const { return m_shift_bar; }
    QPushButton* add_pos_button() const { return m_add_pos; }
    QPushButton* add_insurance_button() const { return m_add_insurance; }
    // Without an argument this adds the blank row that a cleared form starts with.
    void add_pos_entry(const PosLineValues& line = {});
    void add_insurance_entry(const std::optional<InsuranceLineValues>& line = std::nullopt);
    void remove_pos_entry(QFrame* frame);
    void remove_insurance_entry(QFrame* frame);

private:
    void build_layout();
    QWidget* build_mode_box();
    QWidget* build_quick_box();
    QWidget* build_shift_list(QWidget* parent);
    QWidget* build_shift_bar();
    QFrame* line_column(const QString& step, QVBoxLayout*& entries, QPushButton** add_button);
    void load_sale(const DailySale& sale);
    // values(), or false after showing the failing check under the title.
    bool checked_values(const QString& title, DailySaleValues& out);
    void update_mode_view();
    void update_totals();
    void terminal_chosen(const PosEntry& entry);
    void clear_lines();
    std::vector<PosLineValues> pos_values() const;
    std::vector<InsuranceLineValues> insurance_values() const;
    std::vector<Account> accounts_of(const QString& type) const;
    std::optional<qint64> linked_bank(std::optional<qint64> terminal) const;

    std::shared_ptr<SalesService> m_service;
    std::shared_ptr<AccountService> m_account_service;
    std::optional<DailySale> m_sale;
    std::vector<Account> m_active;
    QStringList m_shift_names;
    QStringList m_operators;
    bool m_shift_mode = false;
    // Cleared by delete_pending_shift() when the list runs empty while the form is blank.
    bool m_mode_locked = false;  // a shift was listed: whole-day mode is closed

    // Carried values no field shows.
    QString m_start_time;
    QString m_end_time;
    // Like the two times above, a non-zero value counts as shift data. Resetting the form must
    // clear all four, or a form that looks blank would still be treated as filled.
    qint64 m_opening_cash = 0;
    qint64 m_closing_cash = 0;

    QDateEdit* m_date = nullptr;
    QDateEdit* m_quick_date = nullptr;
    QLabel* m_heading = nullptr;
    QPushButton* m_whole_day_button = nullptr;
    QPushButton* m_shift_button = nullptr;
    QLabel* m_mode_hint = nullptr;
    QLabel* m_quick_title = nullptr;
    QWidget* m_shift_name_column = nullptr;
    QWidget* m_operator_column = nullptr;
    QComboBox* m_shift_name = nullptr;
    QComboBox* m_operator = nullptr;
    QLineEdit* m_cash = nullptr;
    QComboBox* m_cash_box = nullptr;
    QLineEdit* m_discounts = nullptr;
    QLineEdit* m_returns = nullptr;
    QComboBox* m_return_account = nullptr;
    QVBoxLayout* m_pos_layout = nullptr;
    QVBoxLayout* m_insurance_layout = nullptr;
    QPushButton* m_add_pos = nullptr;
    QPushButton* m_add_insurance = nullptr;
    QLabel* m_pos_total = nullptr;
    QLabel* m_insurance_total = nullptr;
    std::vector<PosEntry> m_pos_entries;
    std::vector<InsuranceEntry> m_insurance_entries;
    QLineEdit* m_notes = nullptr;
    QWidget* m_shift_list = nullptr;
    QWidget* m_shift_bar = nullptr;
    QPushButton* m_add_shift = nullptr;
    QPushButton* m_new_shift = nullptr;
    QLabel* m_shift_summary = nullptr;
    QTableWidget* m_shift_table = nullptr;
    QPushButton* m_save = nullptr;

    // Shifts that passed the checks, no two with the same folded name. Their order is the row
    // order of the table and the order handed back.
    std::vector<DailySaleValues> m_pending;
    std::optional<DailySaleValues> m_values;
    // A copy of m_pending, so the list itself survives acceptance and the dialog can be shown
    // again with it.
    std::vector<DailySaleValues> m_shift_values;
};
