/*
 * Builds the form for a user's name, role, pharmacies and permissions. The permission list follows
 * two inputs, the role and the box for using its defaults: role_changed() and
 * set_permission_mode() tick the items again and decide whether they can be edited. For an
 * existing user, fill() loads the record with those signals blocked, so that stored ticks are not
 * overwritten halfway. submit() insists on at least one pharmacy or the box for all of them, and
 * values() then reads the widgets for the caller to save.
 */
#include "ui/users/user_form_dialog.h"

#include "app/domain/auth.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/ui_seams.h"

#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Both lists use this role, but for different data: a pharmacy id in one and a permission key in
// the other.
constexpr int kKeyRole = Qt::UserRole;
}  // namespace

// Walks the labelled permissions and not the role's own set, so the result holds just keys that
// have an item in the list. A role with "*" gets each labelled key, and a granted key without a
// label is left out.
QSet<QString> UserFormDialog::role_default_keys(const QString& role)
{
    const QSet<QString>& defaults = ROLE_PERMISSIONS(role);
    QSet<QString> keys;
    // Exactly what the role grants: a ".view" right is no ".manage" right, so a
    // view-only role shows no ".manage" key ticked.
    for (const auto& [key, label] : PERMISSION_LABELS())
        if (defaults.contains(QStringLiteral("*")) || defaults.contains(key)) keys.insert(key);
    return keys;
}

UserFormDialog::UserFormDialog(std::vector<Pharmacy> pharmacies, std::optional<AppUser> user, qint64 signed_in_user_id,
                               QWidget* parent)
    : QDialog(parent), m_user(std::move(user))
{
    const bool editing = m_user.has_value();
    setWindowTitle(editing ? QStringLiteral("ویرایش کاربر") : QStringLiteral("کاربر جدید"));
    resize(720, 790);
    setMinimumWidth(650);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(12);
    layout->addWidget(make_label(editing ? QStringLiteral("ویرایش دسترسی کاربر") : QStringLiteral("تعریف کاربر جدید"),
                                 "dialogTitle", this));

    // The two lists make the form taller than the smallest screens: the
    // fields scroll, the heading and the buttons stay in view.
    auto* fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("userFormFields"));
    auto* fields_layout = new QVBoxLayout(fields);
    fields_layout->setContentsMargins(0, 0, 0, 0);
    fields_layout->setSpacing(12);
    layout->addWidget(scrolling_form(fields, this), 1);

    auto* form = new QFormLayout;
    m_full_name = new QLineEdit(fields);
    m_username = make_ltr_field(fields);
    form->addRow(QStringLiteral("نام و نام خانوادگی"), m_full_name);
    form->addRow(QStringLiteral("نام کاربری"), m_username);
    // An existing user gets no password field here, so m_password stays null and must be tested
    // before use.
    if (!editing) {
        m_password = make_password_field(QStringLiteral("رمز موقت؛ پس از ورود باید تغییر کند"), fields);
        form->addRow(QStringLiteral("رمز موقت"), m_password);
    }
    m_role = new QComboBox(fields);
    // The key is kept as item data, and comparisons and values() use it instead of the label on
    // show.
    for (const auto& [key, label] : ROLE_LABELS()) m_role->addItem(label, key);
    form->addRow(QStringLiteral("نقش"), m_role);
    m_active = new QCheckBox(QStringLiteral("کاربر فعال باشد"), fields);
    m_active->setChecked(true);
    form->addRow(QString(), m_active);
    fields_layout->addLayout(form);

    m_all_pharmacies = new QCheckBox(QStringLiteral("دسترسی به همه داروخانهها"), fields);
    fields_layout->addWidget(m_all_pharmacies);
    m_pharmacy_list = new QListWidget(fields);
    m_pharmacy_list->setMinimumHeight(150);
    for (const Pharmacy& p : pharmacies) {
        auto* item = new QListWidgetItem(p.name + QStringLiteral("  •  ") + p.code, m_pharmacy_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kKeyRole, p.id);
    }
    fields_layout->addWidget(m_pharmacy_list);
    // Only disables the list and leaves its ticks alone, so an earlier choice is back when the box
    // is cleared again.
    connect(m_all_pharmacies, &QCheckBox::toggled, m_pharmacy_list, [this](bool on) { m_pharmacy_list->setEnabled(!on); });

    fields_layout->addWidget(make_label(QStringLiteral("دسترسی به بخشهای نرمافزار"), "fieldLabel", fields));
    m_defaults = new QCheckBox(QStringLiteral("استفاده از دسترسیهای پیشفرض این نقش"), fields);
    // Ticked before its signal is connected, so no handler runs while the permission list does not
    // exist yet.
    m_defaults->setChecked(true);
    fields_layout->addWidget(m_defaults);
    m_permission_list = new QListWidget(fields);
    m_permission_list->setMinimumHeight(230);
    for (const auto& [key, label] : PERMISSION_LABELS()) {
        auto* item = new QListWidgetItem(label, m_permission_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kKeyRole, key);
    }
    fields_layout->addWidget(m_permission_list);

    auto* buttons = new QHBoxLayout;
    auto* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    auto* save = make_button(QStringLiteral("ذخیره کاربر"), "primaryButton", this);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &UserFormDialog::reject);
    connect(save, &QPushButton::clicked, this, &UserFormDialog::submit);
    // Connected only after everything is built. The first item added to an empty combo box moves
    // its index from -1 to 0 and emits this signal, and role_changed() would then use m_defaults
    // and m_permission_list while they are null.
    connect(m_role, &QComboBox::currentIndexChanged, this, &UserFormDialog::role_changed);
    connect(m_defaults, &QCheckBox::toggled, this, &UserFormDialog::set_permission_mode);

    // Both ways end in set_permission_mode(). A new user thus starts with the defaults of the
    // first role ticked and the list locked.
    if (editing) fill(*m_user);
    else set_permission_mode();
    // Comes after fill(), and only locks the box, so values() still returns the loaded state. An
    // id of 0 means no signed-in user was given: with 7 signed in, editing user 7 locks it and
    // editing user 8 does not.
    if (editing && signed_in_user_id != 0 && m_user->id == signed_in_user_id) m_active->setEnabled(false);
}

// Sets each item one way or the other, so ticks outside the given keys are removed and not merged.
void UserFormDialog::tick_permissions(const QSet<QString>& keys)
{
    for (int i = 0; i < m_permission_list->count(); ++i) {
        QListWidgetItem* item = m_permission_list->item(i);
        item->setCheckState(keys.contains(item->data(kKeyRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Does nothing while the defaults box is clear, which keeps ticks set by hand when the role
// changes.
void UserFormDialog::apply_role_defaults()
{
    if (m_defaults->isChecked()) tick_permissions(role_default_keys(m_role->currentData().toString()));
}

void UserFormDialog::set_permission_mode()
{
    if (m_defaults->isChecked()) apply_role_defaults();
    // The list can be edited only when the defaults box is clear and the role is not owner. For an
    // owner it stays locked even with the box clear.
    m_permission_list->setEnabled(!m_defaults->isChecked() && m_role->currentData().toString() != user_role::OWNER);
}

void UserFormDialog::role_changed()
{
    // An owner gets the owner's defaults ticked even when the defaults box is clear, because the
    // list is about to be locked and could not be corrected by hand.
    if (m_role->currentData().toString() == user_role::OWNER) tick_permissions(role_default_keys(user_role::OWNER));
    else apply_role_defaults();
    set_permission_mode();
}

void UserFormDialog::fill(const AppUser& user)
{
    // Holds until the function returns, so choosing the role below does not start role_changed()
    // before the permission mode has been loaded.
    const QSignalBlocker block_role(m_role);
    m_full_name->setText(user.full_name);
    m_username->setText(user.username);
    const int role_index = m_role->findData(user.role);
    m_role->setCurrentIndex(role_index < 0 ? 0 : role_index);
    m_active->setChecked(user.is_active);
    m_all_pharmacies->setChecked(user.all_pharmacies);
    // setChecked() emits toggled only when the state changes, so the list is set here directly and
    // does not depend on the signal.
    m_pharmacy_list->setEnabled(!user.all_pharmacies);
    for (int i = 0; i < m_pharmacy_list->count(); ++i) {
        QListWidgetItem* item = m_pharmacy_list->item(i);
        item->setCheckState(user.pharmacy_ids.contains(item->data(kKeyRole).toLongLong()) ? Qt::Checked : Qt::Unchecked);
    }
    {
        // The box starts ticked, so clearing it for customized permissions would call
        // set_permission_mode() too early. The braces end the block before the ticks are set.
        const QSignalBlocker block_defaults(m_defaults);
        m_defaults->setChecked(!user.permissions_customized);
    }
    // Needs the role chosen above, since the defaults are looked up from the current item.
    // Customized users get their stored keys instead.
    tick_permissions(user.permissions_customized ? user.permissions : role_default_keys(m_role->currentData().toString()));
    set_permission_mode();
}

void UserFormDialog::submit()
{
    // The box for all pharmacies is enough by itself. Otherwise the loop stops at the first ticked
    // item, and an empty list leads to the warning.
    bool any = m_all_pharmacies->isChecked();
    for (int i = 0; !any && i < m_pharmacy_list->count(); ++i)
        any = m_pharmacy_list->item(i)->checkState() == Qt::Checked;
    if (!any) {
        ui_seams().warning(this, QStringLiteral("دسترسی داروخانه"), QStringLiteral("حداقل یک داروخانه را انتخاب کنید."));
        return;
    }
    accept();
}

// The names and the password are returned as typed, without trimming. The ticks of both lists are
// collected even while a list is disabled, so a reader must look at all_pharmacies and
// permissions_customized before using the two sets.
UserValues UserFormDialog::values() const
{
    UserValues v;
    v.full_name = m_full_name->text();
    v.username = m_username->text();
    // Empty when editing, where no password field exists.
    v.password = m_password ? m_password->text() : QString();
    v.role = m_role->currentData().toString();
    v.is_active = m_active->isChecked();
    v.all_pharmacies = m_all_pharmacies->isChecked();
    for (int i = 0; i < m_pharmacy_list->count(); ++i)
        if (m_pharmacy_list->item(i)->checkState() == Qt::Checked)
            v.pharmacy_ids.insert(m_pharmacy_list->item(i)->data(kKeyRole).toLongLong());
    // The box and the field have opposite senses: ticked means the role's defaults apply, so
    // nothing is customized.
    v.permissions_customized = !m_defaults->isChecked();
    for (int i = 0; i < m_permission_list->count(); ++i)
        if (m_permission_list->item(i)->checkState() == Qt::Checked)
            v.permissions.insert(m_permission_list->item(i)->data(kKeyRole).toString());
    return v;
}
