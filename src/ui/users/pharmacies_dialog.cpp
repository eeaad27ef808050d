/*
 * Lists the pharmacies in a ten-column table and lets the user add one, edit one or switch one on
 * or off. refresh() rebuilds the rows from the service, and the buttons of a row carry that
 * pharmacy's id back into edit_pharmacy() or toggle(). Each change goes through run_guarded(), and
 * the table is reloaded only when that returns true. No list of pharmacies is kept between calls,
 * so the table shows what the service gave at the last refresh.
 */
#include "ui/users/pharmacies_dialog.h"

#include "app/application/services/pharmacy_service.h"
#include "app/core/formatting.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/users/pharmacy_form_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

PharmaciesDialog::PharmaciesDialog(std::shared_ptr<PharmacyService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service))
{
    setObjectName(QStringLiteral("pharmaciesDialog"));
    setWindowTitle(QStringLiteral("مدیریت داروخانهها"));
    resize(1180, 680);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(14);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(make_label(QStringLiteral("داروخانههای مجموعه"), "dialogTitle", this));
    titles->addWidget(make_label(QStringLiteral("تعریف شعب، مشاهده خلاصه مالی و فعال یا غیرفعالکردن هر داروخانه"),
                                 "dialogHint", this));
    header->addLayout(titles);
    header->addStretch(1);
    auto* add_button = make_button(QStringLiteral("＋ افزودن داروخانه"), "primaryButton", this);
    header->addWidget(add_button);
    layout->addLayout(header);

    m_table = make_report_table({QStringLiteral("کد"), QStringLiteral("داروخانه"), QStringLiteral("مدیر"),
                                        QStringLiteral("وضعیت"), QStringLiteral("موجودی"), QStringLiteral("فروش"),
                                        QStringLiteral("هزینه"), QStringLiteral("بدهی فاکتورها"),
                                        QStringLiteral("چکهای باز"), QStringLiteral("عملیات")},
                                 this);
    m_table->setAlternatingRowColors(true);
    layout->addWidget(m_table, 1);
    layout->addWidget(make_label(QStringLiteral("غیرفعالکردن داروخانه اطلاعات آن را حذف نمیکند و هر زمان قابل بازگشت است."),
                                 "reportAccuracyNote", this, true));
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close_button = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    footer->addWidget(close_button);
    layout->addLayout(footer);

    connect(add_button, &QPushButton::clicked, this, &PharmaciesDialog::add_pharmacy);
    connect(close_button, &QPushButton::clicked, this, &PharmaciesDialog::reject);
    // Has to come after make_report_table(), because refresh() writes to m_table, which is null
    // until then.
    refresh();
}

void PharmaciesDialog::refresh()
{
    run_guarded(this, QStringLiteral("مدیریت داروخانهها"), [this] {
        // Read once for the whole pass, so the state text and the disabled button of a row agree
        // on which pharmacy is current.
        const qint64 current_id = m_service->current().id;
        std::map<qint64, PharmacySummary> summaries;
        // The inner try keeps a failure of the summaries away from run_guarded(), so the list is
        // still filled and can still be edited. Clearing the map also drops a half-filled result.
        try {
            for (PharmacySummary& s : m_service->summaries()) summaries.emplace(s.pharmacy.id, std::move(s));
        } catch (const std::exception&) {
            summaries.clear();  // every figure then shows 0
        }
        // The rows come from this list and not from the summaries, so a pharmacy without a summary
        // still gets its row.
        const std::vector<Pharmacy> all = m_service->list(true);
        m_table->setRowCount(int(all.size()));
        for (int row = 0; row < int(all.size()); ++row) {
            const Pharmacy& p = all[row];
            const auto it = summaries.find(p.id);
            // False in two cases: no summary came for this id, or one came with summary_error set.
            // Both show the figures of the empty summary.
            const bool has = it != summaries.end() && !it->second.summary_error;
            // Declared outside the conditional below because s may refer to it until the end of
            // the row.
            const PharmacySummary empty;
            const PharmacySummary& s = has ? it->second : empty;
            m_table->setItem(row, 0, centred_item(fa(p.code)));
            m_table->setItem(row, 1, centred_item(p.name));
            m_table->setItem(row, 2, centred_item(p.manager_name.isEmpty() ? QStringLiteral("—") : p.manager_name));
            // Being current is tested first, so the current pharmacy gets that label whatever its
            // is_active says.
            m_table->setItem(row, 3, centred_item(p.id == current_id ? QStringLiteral("فعال فعلی")
                                             : p.is_active     ? QStringLiteral("فعال")
                                                               : QStringLiteral("غیرفعال")));
            // The order must follow the headings of columns 4 to 8: i = 2 puts the expenses in
            // column 6. A figure added here needs a new heading, a higher loop limit and a new
            // number for the button column.
            const qint64 figures[] = {s.total_balance, s.sales, s.expenses, s.invoice_debt, s.open_checks};
            for (int i = 0; i < 5; ++i) m_table->setItem(row, 4 + i, centred_item(money(figures[i])));
            QPushButton* edit_button = nullptr;
            QPushButton* state_button = nullptr;
            // Sets both button pointers, which are used right below. The second caption names the
            // action and not the state, so an active pharmacy shows the word for inactive.
            QWidget* cell = button_pair_cell(edit_button, QStringLiteral("ویرایش"), state_button,
                                             p.is_active ? QStringLiteral("غیرفعال") : QStringLiteral("فعال"), m_table);
            // The pharmacy in use cannot be switched off from its own row.
            state_button->setEnabled(p.id != current_id);
            // The lambdas copy these two values because p refers into a local vector that is gone
            // by the time a button is clicked.
            const qint64 id = p.id;
            const bool active = p.is_active;
            connect(edit_button, &QPushButton::clicked, this, [this, id] { edit_pharmacy(id); });
            connect(state_button, &QPushButton::clicked, this, [this, id, active] { toggle(id, !active); });
            // The table takes ownership of the cell widget and drops the one that was there
            // before.
            m_table->setCellWidget(row, 9, cell);
        }
        fit_button_column(m_table, 9);
    });
}

void PharmaciesDialog::add_pharmacy()
{
    PharmacyFormDialog form(std::nullopt, this);
    if (ui_seams().run_dialog(&form) != QDialog::Accepted) return;
    // The values are read after the form has closed, which works because the form lives on the
    // stack until this function returns.
    if (run_guarded(this, QStringLiteral("ثبت انجام نشد"), [&] { m_service->create(form.values()); })) refresh();
}

void PharmaciesDialog::edit_pharmacy(qint64 id)
{
    std::optional<Pharmacy> pharmacy;
    // The return value is not needed: the optional stays empty when get() does not deliver, and
    // the next line then stops. Reading by id fills the form from the stored record and not from
    // the table text.
    run_guarded(this, QStringLiteral("ویرایش انجام نشد"), [&] { pharmacy = m_service->get(id); });
    if (!pharmacy) return;
    PharmacyFormDialog form(pharmacy, this);
    if (ui_seams().run_dialog(&form) != QDialog::Accepted) return;
    if (run_guarded(this, QStringLiteral("ویرایش انجام نشد"), [&] { m_service->update(id, form.values()); })) refresh();
}

// Here active is the state wanted, not the present one: the button of an active row passes false.
// There is no question to the user before the change.
void PharmaciesDialog::toggle(qint64 id, bool active)
{
    if (run_guarded(this, QStringLiteral("تغییر وضعیت انجام نشد"), [&] { m_service->set_active(id, active); })) refresh();
}
