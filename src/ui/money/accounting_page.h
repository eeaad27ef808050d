#pragma once
// Page 9: the general ledger's integrity badge, journal, trial balance and
// financial periods with closing and reopening.

#include "app/domain/records/ledger_records.h"
#include "ui/widgets/shell_page.h"

#include <QDialog>

#include <functional>
#include <future>
#include <memory>

class AccountingService;
class PaginationBar;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

QString source_type_label(const QString& source_type);
QString account_type_label(const QString& account_type);
// The entry's id zero-padded to eight digits, in Persian digits.
QString journal_display_number(const JournalEntry& entry);

class JournalDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit JournalDetailsDialog(const JournalEntry& entry, QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table;
};

struct ClosePeriodValues {
    QString title;
    QString start_date;
    QString end_date;
    QString reason;
};

class ClosePeriodDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<bool(const ClosePeriodValues&)>;
    explicit ClosePeriodDialog(Save save, QWidget* parent = nullptr);
    ClosePeriodValues values() const;
    void accept() override;

    QLineEdit* title_edit() const { return m_title; }
    QDateEdit* from_edit() const { return m_from; }
    QDateEdit* to_edit() const { return m_to; }
    QPlainTextEdit* reason_edit() const { return m_reason; }

private:
    Save m_save;
    QLineEdit* m_title;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QPlainTextEdit* m_reason;
};

class AccountingPage : public ShellPage {
    Q_OBJECT
public:
    explicit AccountingPage(std::shared_ptr<AccountingService> service, QWidget* parent = nullptr);
    ~AccountingPage() override;

    void refresh() override;
    void show_entry(int row, int column);
    void close_period();
    void reopen_period(qint64 period_id);

    QLabel* badge() const { return m_badge; }
    // Whether the integrity check of the last refresh is still running.
    bool integrity_pending() const { return m_check.valid() || m_check_again; }
    QLineEdit* search() const { return m_search; }
    QCheckBox* all_dates_box() const { return m_all_dates; }
    QDateEdit* from_edit() const { return m_from; }
    QDateEdit* to_edit() const { return m_to; }
    QTabWidget* tabs() const { return m_tabs; }
    QTableWidget* journal_table() const { return m_journal; }
    QTableWidget* trial_table() const { return m_trial; }
    QTableWidget* periods_table() const { return m_periods; }
    PaginationBar* journal_pager() const { return m_journal_pager; }
    QPushButton* close_period_button() const { return m_close; }

private:
    void load_journal();
    void load_trial_balance();
    void start_integrity_check();
    void show_integrity(bool ok);
    void load_periods();

    std::shared_ptr<AccountingService> m_service;
    QLabel* m_badge;
    QLineEdit* m_search;
    QCheckBox* m_all_dates;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QTabWidget* m_tabs;
    QTableWidget* m_journal;
    PaginationBar* m_journal_pager;
    QTableWidget* m_trial;
    QTableWidget* m_periods;
    QPushButton* m_close;
    QString m_bound_from;
    QString m_bound_to;
    // The check reads every line of the file, so it runs beside the interface
    // on its own connection; a refresh during a check asks for one more.
    std::future<void> m_check;
    bool m_check_again = false;
    bool m_trial_stale = true;
};
