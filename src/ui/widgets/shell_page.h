#pragma once
// What the shell knows of a page: it is refreshed each time it is shown, may
// ask for a jump to another page through the typed signals below, and takes
// the jumps that land on it. A page reaches nothing else of the shell.

#include <QString>
#include <QWidget>

struct Pharmacy;

class ShellPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Every visit re-reads the page's data.
    virtual void refresh() {}
    // A window-long page hears of a pharmacy switch; pharmacy-bound pages are rebuilt instead.
    virtual void pharmacy_changed(const Pharmacy&) {}
    // Landing of the suppliers page's jump on the purchase page.
    virtual void select_company_node(const QString& kind, qint64 id, const QString& name)
    {
        Q_UNUSED(kind);
        Q_UNUSED(id);
        Q_UNUSED(name);
    }
    // Landing of the purchase page's jump on the cheques page.
    virtual void filter_by_invoice(qint64 invoice_id) { Q_UNUSED(invoice_id); }

Q_SIGNALS:
    void navigateRequested(int index, const QString& title);
    void openPurchasesRequested(qint64 company_id, const QString& company_name);
    void openChecksRequested(qint64 invoice_id);
};
