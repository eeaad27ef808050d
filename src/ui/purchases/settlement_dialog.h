/*
 * Declares a dialog tied to one purchase invoice by the id given at construction. The invoice
 * record sits in an optional beside pointers to the widgets, which the accessors hand out as
 * stored. Payments are edited and deleted by their own ids, while a wish to manage cheques can
 * leave the dialog as a signal carrying the invoice id.
 */
#pragma once

#include "app/domain/records/purchase_records.h"
#include "ui/widgets/ui_seams.h"

#include <QDialog>
#include <QString>

#include <optional>

class AppContainer;
class QLabel;
class QPushButton;
class QTableWidget;

// The hub of one purchase invoice: its settlement figures and status, the three
// ways to settle it, its payments and cheques.
class SettlementDialog : public QDialog {
    Q_OBJECT
public:
    SettlementDialog(AppContainer& container, qint64 invoice_id, QWidget* parent = nullptr);

    // Replaces the runner that m_run takes from seam_dialog_runner() at construction; a dialog run
    // through m_run before this call has used that default.
    void set_dialog_runner(DialogRunner runner) { m_run = std::move(runner); }

    const std::optional<PurchaseInvoice>& invoice() const { return m_invoice; }
    // The index is not checked: 0 to 4 are valid here, and 0 to 2 in method_button().
    QLabel* card_value(int index) const { return m_cards[index]; }  // total, paid, reserved, free, status
    QPushButton* method_button(int index) const { return m_methods[index]; }  // cash, check plan, instalment
    QLabel* guide_title() const { return m_guide_title; }
    QTableWidget* payments_table() const { return m_payments; }
    QTableWidget* checks_table() const { return m_checks; }
    QPushButton* edit_invoice_button() const { return m_edit_invoice; }

public Q_SLOTS:
    void refresh();
    void open_method(const QString& mode);
    void reload_payments();
    void reload_checks();
    void open_check_management();
    void edit_payment(qint64 payment_id);
    void delete_payment(qint64 payment_id);
    void edit_invoice();

Q_SIGNALS:
    void manageChecksRequested(qint64 invoice_id);

private:
    void build();
    QWidget* build_history_card();
    QWidget* build_guide_card();

    // Held by reference, so the container must outlive the dialog.
    AppContainer& m_container;
    qint64 m_invoice_id;
    // Starts empty, so callers of invoice() must test it before dereferencing.
    std::optional<PurchaseInvoice> m_invoice;
    bool m_can_manage = false;
    DialogRunner m_run = seam_dialog_runner();
    QLabel* m_subtitle = nullptr;
    QLabel* m_cards[5] = {};
    QPushButton* m_methods[3] = {};
    QLabel* m_guide_title = nullptr;
    QLabel* m_guide_text = nullptr;
    QTableWidget* m_payments = nullptr;
    QTableWidget* m_checks = nullptr;
    QPushButton* m_edit_invoice = nullptr;
};
