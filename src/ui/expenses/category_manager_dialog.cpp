/*
 * Shows the expense categories in a table whose rows carry their own rename and on/off buttons,
 * and passes each change to the service. A button knows only its row number, and the row is looked
 * up in m_rows, so table and m_rows must list the same categories in the same order. refresh keeps
 * them matched by filling both together, and it runs after every attempted change.
 */
#include "ui/expenses/category_manager_dialog.h"

#include "app/application/services/expense_service.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/expenses/expense_form_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString CATEGORY_TITLE = QStringLiteral("دستهبندی");
}  // namespace

CategoryManagerDialog::CategoryManagerDialog(std::shared_ptr<ExpenseService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service))
{
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    const QString title = QStringLiteral("مدیریت دستهبندی هزینهها");
    setWindowTitle(title);
    setMinimumSize(560, 470);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    layout->addWidget(make_label(title, "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("دستههای دارای سابقه حذف نمیشوند و فقط غیرفعال میشوند."), "dialogHint",
                                 this, true));
    m_table = make_report_table({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("نام دستهبندی")}, this);
    // Rows are acted on through their buttons only, so neither selection nor keyboard focus is
    // wanted on the table.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = make_button(QStringLiteral("＋ افزودن دسته"), "primaryButton", this);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    buttons->addWidget(add);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &CategoryManagerDialog::add_category);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because it fills m_table, which has to exist by then.
    refresh();
}

void CategoryManagerDialog::refresh()
{
    run_guarded(this, CATEGORY_TITLE, [this] {
        // If this call throws, m_rows is not assigned and the table is not touched, so the two
        // still match.
        m_rows = m_service->categories(true);
        // Going through zero rows drops the old cell widgets, so no button with an outdated row
        // number stays in the table.
        m_table->setRowCount(0);
        m_table->setRowCount(int(m_rows.size()));
        for (int row = 0; row < int(m_rows.size()); ++row) {
            const ExpenseCategory& c = m_rows[std::size_t(row)];
            // A cell holds one widget, so the two buttons share a small container that the table
            // takes over.
            auto* cell = new QWidget(m_table);
            auto* cell_layout = new QHBoxLayout(cell);
            cell_layout->setContentsMargins(2, 2, 2, 2);
            cell_layout->setSpacing(6);
            cell_layout->setAlignment(Qt::AlignCenter);
            QPushButton* rename = make_row_button(QStringLiteral("✎"), "accountEditButton", QString(), cell, 27);
            auto* toggle = new QPushButton(c.is_active ? QStringLiteral("●") : QStringLiteral("○"), cell);
            toggle->setObjectName(c.is_active ? QStringLiteral("categoryActiveButton") : QStringLiteral("categoryInactiveButton"));
            // The circle and the object name show the present state, while the tooltip names what
            // a click will do, which is the opposite.
            toggle->setToolTip(c.is_active ? QStringLiteral("غیرفعالکردن دسته") : QStringLiteral("فعالکردن دسته"));
            toggle->setFixedWidth(42);
            toggle->setAutoDefault(false);
            cell_layout->addWidget(rename);
            cell_layout->addWidget(toggle);
            m_table->setCellWidget(row, 0, cell);
            m_table->setItem(row, 1, centred_item(c.is_active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال")));
            m_table->setItem(row, 2, centred_item(c.name));
            // The row is captured by value; a reference to the loop variable would be dead by the
            // time of the click.
            connect(rename, &QPushButton::clicked, this, [this, row] { edit_category(row); });
            connect(toggle, &QPushButton::clicked, this, [this, row] { toggle_category(row); });
        }
    });
}

void CategoryManagerDialog::add_category()
{
    const std::optional<QString> name =
        expense_text_prompt()(this, QStringLiteral("افزودن دستهبندی"), QStringLiteral("نام دستهبندی جدید:"), QString());
    // Both a cancelled prompt and a blank name end here without a message.
    if (!name || name->trimmed().isEmpty()) return;
    run_guarded(this, CATEGORY_TITLE, [&] { m_service->create_category(*name); });
    // Runs even when the service refused the name; the list is then simply read again.
    refresh();
}

void CategoryManagerDialog::edit_category(int row)
{
    // The method is public and takes any number, so the row is checked before m_rows is indexed.
    if (row < 0 || row >= int(m_rows.size())) return;
    // A copy, which stays valid while the prompt is open even if m_rows is replaced in the
    // meantime.
    const ExpenseCategory category = m_rows[std::size_t(row)];
    const std::optional<QString> name =
        expense_text_prompt()(this, QStringLiteral("ویرایش دستهبندی"), QStringLiteral("نام دستهبندی:"), category.name);
    // Surrounding spaces do not count as a change: turning "Rent" into " Rent " leaves the service
    // uncalled.
    if (!name || name->trimmed().isEmpty() || name->trimmed() == category.name.trimmed()) return;
    run_guarded(this, CATEGORY_TITLE, [&] { m_service->update_category(category.id, *name); });
    refresh();
}

void CategoryManagerDialog::toggle_category(int row)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    const ExpenseCategory category = m_rows[std::size_t(row)];
    // The new state is the reverse of the one last loaded, the same state the clicked button was
    // drawn from.
    run_guarded(this, CATEGORY_TITLE, [&] { m_service->set_category_active(category.id, !category.is_active); });
    refresh();
}
