/*
 * Declares a dialog whose three pages share one set of state: the invoice ids picked in the first
 * step, the cheque rows of the second and the table that reviews them in the third. The step runs
 * from 0 to 2 and is moved by go_next and go_back. The result leaves as one CheckPlanValues from
 * values(). The accessors hand out the live widgets themselves, so a change made through them acts
 * on the dialog's own fields.
 */
#pragma once
// The three-step wizard of a cheque plan: the invoices of one supplier, the
// split over cheques with locks and due dates at an interval, the review.

#include "app/domain/records/check_records.h"

#include <QDialog>
#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// Names are enough here because the header holds these classes by pointer, reference or
// shared_ptr, and shared_ptr accepts an incomplete type as a member.
class AccountService;
class AppContainer;
class CheckService;
class CompanyService;
class InvoiceService;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

class CheckPlanDialog : public QDialog {
    Q_OBJECT
public:
    // The invoice id is optional: std::nullopt opens the wizard without a starting invoice, as the
    // cheques page does.
    CheckPlanDialog(AppContainer& container, std::optional<qint64> initial_invoice_id, QWidget* parent = nullptr);

    CheckPlanValues values() const;
    int step() const;  // 0, 1 or 2

    QComboBox* supplier_combo() const { return m_supplier; }
    QLineEdit* search_field() const { return m_search; }
    QTableWidget* invoice_table() const { return m_invoices; }
    QLabel* invoice_summary() const { return m_invoice_summary; }
    QComboBox* account_combo() const { return m_account; }
    QLineEdit* bank_field() const { return m_bank; }
    QSpinBox* count_box() const { return m_count; }
    QSpinBox* interval_box() const { return m_interval; }
    QLabel* split_title() const { return m_split_title; }
    QLabel* split_summary() const { return m_split_summary; }
    QTableWidget* split_table() const { return m_split; }
    QLabel* review_line() const { return m_review_line; }
    QTableWidget* review_table() const { return m_review; }
    QPushButton* back_button() const { return m_back; }
    QPushButton* next_button() const { return m_next; }
    QPushButton* save_button() const { return m_save; }

    void set_invoice_selected(qint64 invoice_id, bool selected);
    QLineEdit* number_field(int row) const;
    QLineEdit* amount_field(int row) const;
    QDateEdit* due_field(int row) const;
    QPushButton* lock_button(int row) const;
    // As if the user typed the amount and left the field.
    void enter_amount(int row, qint64 amount);

public Q_SLOTS:
    void go_next();
    void go_back();
    void save();
    void equal_split();

private:
    // The widgets of one cheque line. The struct has no destructor, so dropping a row does not
    // delete its widgets; their Qt parent owns them.
    struct ChequeRow {
        QLineEdit* number = nullptr;
        QDateEdit* due = nullptr;
        QLineEdit* amount = nullptr;
        QPushButton* lock = nullptr;
        // Kept per row and starts false, so a fresh row counts as untouched.
        bool edited = false;
    };

    QWidget* build_invoice_step();
    QWidget* build_split_step();
    QWidget* build_review_step();
    void fill_combos();
    void load_invoices();
    void refresh_invoice_summary();
    void rebuild_rows();
    void reset_due_dates();
    void redistribute();
    void refresh_split_summary();
    void amount_edited(int row);
    void fill_review();
    void show_step(int step);
    bool split_is_valid();
    qint64 selected_total() const;
    std::vector<qint64> row_amounts() const;

    std::shared_ptr<CheckService> m_service;
    std::shared_ptr<CompanyService> m_companies;
    std::shared_ptr<AccountService> m_accounts;
    std::shared_ptr<InvoiceService> m_invoice_service;
    // A set of ids, so picking the same invoice twice counts it once.
    QSet<qint64> m_selected;
    // Keyed by invoice id, so walking the map goes by id and not by the order of the table.
    std::map<qint64, CheckEligibleInvoice> m_listed;
    // Growing or rebuilding the vector moves its elements. Refer to a row by its index, as the
    // accessors and amount_edited do, and not by a kept pointer.
    std::vector<ChequeRow> m_rows;
    // Setting a line edit's text from code emits textChanged just as typing does. A flag held in
    // the object is visible to whatever runs inside such a signal.
    bool m_redistributing = false;

    QStackedWidget* m_steps = nullptr;
    std::vector<QLabel*> m_step_labels;
    QComboBox* m_supplier = nullptr;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_invoices = nullptr;
    QLabel* m_invoice_summary = nullptr;
    QComboBox* m_account = nullptr;
    QLineEdit* m_bank = nullptr;
    QSpinBox* m_count = nullptr;
    QSpinBox* m_interval = nullptr;
    QLineEdit* m_notes = nullptr;
    QLabel* m_split_title = nullptr;
    QTableWidget* m_split = nullptr;
    QLabel* m_split_summary = nullptr;
    QLabel* m_review_line = nullptr;
    QTableWidget* m_review = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_save = nullptr;
};
