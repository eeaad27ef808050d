/*
 * Shows the company groups in a table and lets a user with the right to manage them add, rename,
 * activate or deactivate them. The dialog keeps the loaded groups in m_groups in the same order as
 * the table rows, so a row number is enough for a button to find its group. Each action calls the
 * service at once and then reloads both the list and the table, so there is nothing left to save
 * on closing. Name prompts go through the callable m_ask.
 */
#include "ui/purchases/company_group_manager_dialog.h"

#include "app/application/services/company_service.h"
#include "app/core/formatting.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kErrorTitle = QStringLiteral("گروه شرکتها");
const QString kPrompt = QStringLiteral("نام گروه:");

// A row button takes its own look once renamed from the shared cell's default.
void restyle(QPushButton* button, const QString& name)
{
    button->setObjectName(name);
    // A new object name does not by itself make the style sheet rules be matched again, so the
    // button is unpolished and polished after the rename.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// The initial value of m_ask. It forwards to the text prompt of ui_seams(), prefilled with the
// current name when renaming and empty when adding.
std::optional<QString> ask_with_input_box(QWidget* parent, const QString& title, const QString& prompt,
                                          const QString& initial)
{
    return ui_seams().text_input(parent, {.title = title, .label = prompt, .initial = initial});
}
}  // namespace

// The service must be set, because the constructor asks it for the permission and loads the
// groups.
CompanyGroupManagerDialog::CompanyGroupManagerDialog(std::shared_ptr<CompanyService> companies, QWidget* parent)
    : QDialog(parent), m_companies(std::move(companies)), m_ask(ask_with_input_box)
{
    setWindowTitle(QStringLiteral("مدیریت گروههای شرکتها"));
    setMinimumSize(620, 500);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("مدیریت گروههای شرکتها"), "dialogTitle", this));
    layout->addWidget(make_label(
        QStringLiteral("گروه دارای شرکت حذف نمیشود و در صورت نیاز میتوان آن را غیرفعال کرد."), "dialogHint", this, true));

    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("تعداد شرکت"),
                                        QStringLiteral("نام گروه")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(42);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    QPushButton* add = make_button(QStringLiteral("＋ افزودن گروه"), "primaryButton", this);
    // Without the right to manage, the button is hidden and refresh() leaves the action column
    // empty, so the table is for reading.
    add->setVisible(m_companies->can_manage());
    buttons->addWidget(close);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    // Closing with this button accepts rather than rejects: the changes were already made one by
    // one.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(add, &QPushButton::clicked, this, &CompanyGroupManagerDialog::add_group);
    refresh();
}

// Replaces m_groups and rebuilds the rows together. The two must stay in step, since the buttons
// carry row numbers and not group ids.
void CompanyGroupManagerDialog::refresh()
{
    m_groups = m_companies->groups(true);
    const bool can_manage = m_companies->can_manage();
    m_table->clearContents();
    m_table->setRowCount(int(m_groups.size()));
    for (int row = 0; row < int(m_groups.size()); ++row) {
        const CompanyGroup& group = m_groups[std::size_t(row)];
        if (can_manage) {
            QPushButton* edit = nullptr;
            QPushButton* state = nullptr;
            // Fills in both button pointers, which are null until this call, so the renaming and
            // the connections have to come after it.
            QWidget* cell = button_pair_cell(edit, QStringLiteral("✎"), state,
                                             group.is_active ? QStringLiteral("●") : QStringLiteral("○"), m_table);
            restyle(edit, QStringLiteral("accountEditButton"));
            // The state button shows the present state through its sign and style, while its
            // tooltip names what a click will do: an active group has the filled dot and the
            // tooltip for deactivating.
            restyle(state, group.is_active ? QStringLiteral("categoryActiveButton")
                                           : QStringLiteral("categoryInactiveButton"));
            state->setToolTip(group.is_active ? QStringLiteral("غیرفعال کردن") : QStringLiteral("فعال کردن"));
            // The row is captured by value. It stays right because refresh() makes new buttons
            // whenever it replaces the groups.
            connect(edit, &QPushButton::clicked, this, [this, row] { edit_group(row); });
            connect(state, &QPushButton::clicked, this, [this, row] { toggle(row); });
            m_table->setCellWidget(row, 0, cell);
        }
        m_table->setItem(row, 1, centred_item(group.is_active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال")));
        m_table->setItem(row, 2, centred_item(fa(group.company_count)));
        m_table->setItem(row, 3, centred_item(group.name));
    }
    if (can_manage) fit_button_column(m_table, 0);
}

void CompanyGroupManagerDialog::add_group()
{
    const std::optional<QString> name = m_ask(this, QStringLiteral("افزودن گروه"), kPrompt, QString());
    // Cancelling and entering a blank name both leave the groups untouched. The name goes to the
    // service as typed, without trimming here.
    if (!name || name->trimmed().isEmpty()) return;
    if (run_guarded(this, kErrorTitle, [&] { m_companies->create_group(*name); })) refresh();
}

void CompanyGroupManagerDialog::edit_group(int row)
{
    // With three groups, rows 0 to 2 pass; -1 and 3 are ignored.
    if (row < 0 || row >= int(m_groups.size())) return;
    // A copy, not a reference, so the id and old name stay valid even if m_groups is replaced
    // while the prompt is open.
    const CompanyGroup group = m_groups[std::size_t(row)];
    const std::optional<QString> name = m_ask(this, QStringLiteral("ویرایش گروه"), kPrompt, group.name);
    if (!name || name->trimmed().isEmpty()) return;
    // The reload is skipped when the rename fails, as the table then still shows the name in
    // force.
    if (run_guarded(this, kErrorTitle, [&] { m_companies->rename_group(group.id, *name); })) refresh();
}

void CompanyGroupManagerDialog::toggle(int row)
{
    if (row < 0 || row >= int(m_groups.size())) return;
    const CompanyGroup group = m_groups[std::size_t(row)];
    // The new state is the opposite of the one last loaded: a group shown as active is sent false.
    run_guarded(this, kErrorTitle, [&] { m_companies->set_group_active(group.id, !group.is_active); });
    // Unlike adding and renaming, this reloads after a failure too, so the row shows the state the
    // service reports and not the one the click asked for.
    refresh();
}
