/*
 * Shows the users in a table and offers adding, editing and setting a new password. refresh() asks
 * the service for all users and fills one row each, with buttons that pass the user's id to edit()
 * or reset(). Changes are sent with the session given at construction, inside run_guarded(). After
 * a user is added or changed the table is loaded again, but only when that call returned true. The
 * pharmacy list is also fixed at construction and serves both the access column and the user form.
 */
#include "ui/users/users_dialog.h"

#include "app/application/services/auth_service.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"
#include "ui/users/user_form_dialog.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

UsersDialog::UsersDialog(std::shared_ptr<AuthService> service, std::vector<Pharmacy> pharmacies, UserSession session,
                         QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_pharmacies(std::move(pharmacies)), m_session(std::move(session))
{
    setWindowTitle(QStringLiteral("مدیریت کاربران و دسترسیها"));
    resize(1000, 650);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(13);
    auto* header = new QHBoxLayout;
    header->addWidget(make_label(QStringLiteral("کاربران نرمافزار"), "dialogTitle", this));
    header->addStretch(1);
    auto* add_button = make_button(QStringLiteral("＋ کاربر جدید"), "primaryButton", this);
    header->addWidget(add_button);
    layout->addLayout(header);

    m_table = make_report_table({QStringLiteral("نام کاربری"), QStringLiteral("نام"), QStringLiteral("نقش"),
                                        QStringLiteral("دسترسی داروخانه"), QStringLiteral("وضعیت"),
                                        QStringLiteral("آخرین ورود"), QStringLiteral("دسترسی بخشها"),
                                        QStringLiteral("عملیات")},
                                 this);
    layout->addWidget(m_table, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close_button = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    footer->addWidget(close_button);
    layout->addLayout(footer);

    connect(add_button, &QPushButton::clicked, this, &UsersDialog::add);
    connect(close_button, &QPushButton::clicked, this, &UsersDialog::reject);
    // Last, because refresh() fills m_table, which is null until the table has been made above.
    refresh();
}

// Turns the pharmacy ids of a user into one line of names. The flag for all pharmacies wins, and
// the ids are not looked at in that case.
QString UsersDialog::pharmacy_access_text(const AppUser& user) const
{
    if (user.all_pharmacies) return QStringLiteral("همه داروخانهها");
    QList<qint64> ids = user.pharmacy_ids.values();
    // The ids come from a set, whose order is not fixed. Sorting keeps the text the same from one
    // refresh to the next: the ids 5 and 2 are named in the order 2, 5.
    std::sort(ids.begin(), ids.end());
    QStringList names;
    for (qint64 id : ids) {
        const auto it = std::find_if(m_pharmacies.begin(), m_pharmacies.end(), [id](const Pharmacy& p) { return p.id == id; });
        // An id that is not in m_pharmacies is shown as unknown and not skipped, so the number of
        // names still equals the number of ids.
        names << (it == m_pharmacies.end() ? QStringLiteral("نامشخص") : it->name);
    }
    return names.isEmpty() ? QStringLiteral("بدون دسترسی") : names.join(QStringLiteral("، "));
}

void UsersDialog::refresh()
{
    run_guarded(this, QStringLiteral("مدیریت کاربران و دسترسیها"), [this] {
        const std::vector<AppUser> users = m_service->list_users();
        m_table->setRowCount(int(users.size()));
        for (int row = 0; row < int(users.size()); ++row) {
            const AppUser& u = users[row];
            m_table->setItem(row, 0, centred_item(u.username));
            m_table->setItem(row, 1, centred_item(u.full_name));
            m_table->setItem(row, 2, centred_item(role_label_of(u.role)));
            m_table->setItem(row, 3, centred_item(pharmacy_access_text(u)));
            m_table->setItem(row, 4, centred_item(u.is_active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال")));
            // A missing time and an empty one are treated alike: both end as a dash and never
            // reach the time formatting.
            const QString last_login = u.last_login_at.value_or(QString());
            m_table->setItem(row, 5, centred_item(last_login.isEmpty() ? QStringLiteral("—") : local_time_stamp_text(last_login)));
            // Customized users show how many permissions are stored for them, so a set of 4 gives
            // the figure 4 and the word for sections. The others show that the role's defaults
            // apply.
            m_table->setItem(row, 6, centred_item(u.permissions_customized ? fa(qint64(u.permissions.size())) + QStringLiteral(" بخش")
                                                                      : QStringLiteral("پیشفرض نقش")));
            QPushButton* edit_button = nullptr;
            QPushButton* reset_button = nullptr;
            // Sets the two button pointers that the connections below rely on.
            QWidget* cell = button_pair_cell(edit_button, QStringLiteral("ویرایش"), reset_button,
                                             QStringLiteral("رمز جدید"), m_table);
            // Copied for the lambdas, because u refers into a vector that is gone when this pass
            // ends.
            const qint64 id = u.id;
            connect(edit_button, &QPushButton::clicked, this, [this, id] { edit(id); });
            connect(reset_button, &QPushButton::clicked, this, [this, id] { reset(id); });
            m_table->setCellWidget(row, 7, cell);
        }
        // Column 7 holds the buttons. A column added before it means changing this number and the
        // one in setCellWidget().
        fit_button_column(m_table, 7);
    });
}

void UsersDialog::add()
{
    // The signed-in id has no effect on a new user, since the form compares it only when editing.
    UserFormDialog form(m_pharmacies, std::nullopt, m_session.user_id, this);
    if (ui_seams().run_dialog(&form) != QDialog::Accepted) return;
    // The form is still alive here, so its widgets can be read after it has closed.
    if (run_guarded(this, QStringLiteral("ثبت انجام نشد"), [&] { m_service->create_user(form.values(), m_session); }))
        refresh();
}

void UsersDialog::edit(qint64 user_id)
{
    std::optional<AppUser> user;
    // The outcome is judged by the optional: if no user was delivered it stays empty, and no form
    // is opened.
    run_guarded(this, QStringLiteral("ویرایش انجام نشد"), [&] { user = m_service->get_user(user_id); });
    if (!user) return;
    // Passing the signed-in id lets the form lock the active box when users edit their own
    // account.
    UserFormDialog form(m_pharmacies, user, m_session.user_id, this);
    if (ui_seams().run_dialog(&form) != QDialog::Accepted) return;
    if (run_guarded(this, QStringLiteral("ویرایش انجام نشد"), [&] { m_service->update_user(user_id, form.values(), m_session); }))
        refresh();
}

void UsersDialog::reset(qint64 user_id)
{
    // A small dialog made on the spot. It lives on the stack and owns its children, so field can
    // still be read below after the dialog has closed.
    QDialog ask(this);
    ask.setWindowTitle(QStringLiteral("بازنشانی رمز عبور"));
    ask.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&ask);
    QLineEdit* field = make_password_field(QStringLiteral("رمز موقت جدید"), &ask);
    layout->addWidget(field);
    auto* confirm = make_button(QStringLiteral("ثبت رمز جدید"), "primaryButton", &ask);
    // Enter in the password field presses this button. There is no cancel button, and closing the
    // window counts as not accepted.
    confirm->setDefault(true);
    layout->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, &ask, &QDialog::accept);
    if (ui_seams().run_dialog(&ask) != QDialog::Accepted) return;
    // The table is not reloaded, as no column shows anything about the password. The message
    // appears only when run_guarded() returned true.
    if (run_guarded(this, QStringLiteral("بازنشانی انجام نشد"),
                    [&] { m_service->reset_password(user_id, field->text(), m_session); }))
        ui_seams().information(this, QStringLiteral("رمز عبور"), QStringLiteral("رمز موقت ثبت شد."));
}
