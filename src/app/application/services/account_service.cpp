/*
 * Reads go straight to the repository, and changes do so only after the guard has accepted the
 * manage right. A transfer with a receipt also involves the attachment store, which the repository
 * call does not cover, so the order of steps keeps the two in agreement: copy the file in, write
 * the record, and delete the new copy again if the write throws. A replaced copy is deleted only
 * after the update has succeeded.
 */
#include "app/application/services/account_service.h"

#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/repositories/account_repository.h"

namespace {
// One key serves both can_manage and the commands, so what a page offers and what a command
// accepts cannot drift apart.
const QString ACCOUNT_MANAGE = QStringLiteral("accounts.manage");
}

// A null repository or store throws here, which lets the methods use both without a check. A guard
// without a session is accepted: reads still work and changes throw.
AccountService::AccountService(std::shared_ptr<AccountRepository> repository,
                               std::shared_ptr<AttachmentStorage> storage, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))),
      m_storage(require_dependency(std::move(storage))),
      m_guard(std::move(guard))
{
}

bool AccountService::can_manage() const { return m_guard.allows(ACCOUNT_MANAGE); }

QString AccountService::receipt_folder() const { return m_storage->root(); }

std::optional<Account> AccountService::get(qint64 account_id) const { return m_repository->get(account_id); }

AccountSummary AccountService::summary() const { return m_repository->summary(); }

FinancialMovementPage AccountService::movements_page(const QString& search, qint64 offset, qint64 limit,
                                                  const FinancialMovementTotals* known) const
{
    return m_repository->movements_page(search, offset, limit, known);
}

std::vector<AccountTransaction> AccountService::reconciliation_movements(qint64 account_id, bool only_open) const
{
    return m_repository->reconciliation_movements(account_id, only_open);
}

void AccountService::set_reconciled(qint64 transaction_id, bool reconciled, const QString& note) const
{
    m_guard.require(ACCOUNT_MANAGE);
    m_repository->set_reconciled(transaction_id, reconciled, note);
}

std::vector<Account> AccountService::list(const QString& search, const QString& account_type) const
{
    return m_repository->list(search, account_type);
}

qint64 AccountService::create(const AccountValues& values) const
{
    m_guard.require(ACCOUNT_MANAGE);
    return m_repository->create(values);
}

void AccountService::update(qint64 account_id, const AccountValues& values) const
{
    m_guard.require(ACCOUNT_MANAGE);
    m_repository->update(account_id, values);
}

void AccountService::remove(qint64 account_id) const
{
    m_guard.require(ACCOUNT_MANAGE);
    m_repository->remove(account_id);
}

std::vector<AccountTransfer> AccountService::list_transfers(const QString& search) const
{
    return m_repository->list_transfers(search);
}

AccountTransferPage AccountService::transfers_page(const QString& search, qint64 offset, qint64 limit) const
{
    return m_repository->transfers_page(search, offset, limit);
}

std::optional<AccountTransfer> AccountService::get_transfer(qint64 transfer_id) const
{
    return m_repository->get_transfer(transfer_id);
}

qint64 AccountService::create_transfer(const AccountTransferValues& values) const
{
    m_guard.require(ACCOUNT_MANAGE);
    // The caller's values are const, and the picked path has to give way to the stored copy's path
    // before the record is written.
    AccountTransferValues passed = values;
    std::optional<QString> copy;
    // An absent or blank path goes on unchanged and no file is made. A save that throws ends the
    // call before any record is written.
    if (values.attachment_path && !values.attachment_path->trimmed().isEmpty()) {
        copy = m_storage->save(*values.attachment_path);
        passed.attachment_path = *copy;
    }
    try {
        return m_repository->create_transfer(passed);
    } catch (...) {
        // Without this the copy would stay in the store with no transfer pointing to it. The bare
        // throw passes the original exception on.
        if (copy) m_storage->delete_file(*copy);
        throw;
    }
}

// A receipt path equal to the stored one keeps it; another file is copied in
// and the old copy removed once the update holds; empty text removes it.
void AccountService::update_transfer(qint64 transfer_id, const AccountTransferValues& values) const
{
    m_guard.require(ACCOUNT_MANAGE);
    // Read before the update, which may overwrite the path. An unknown id gives an empty old path,
    // and the repository's update still gets the id.
    const std::optional<AccountTransfer> stored = m_repository->get_transfer(transfer_id);
    const QString old_path = stored ? stored->attachment_path : QString();
    AccountTransferValues passed = values;
    std::optional<QString> copy;
    if (values.attachment_path) {
        const QString picked = values.attachment_path->trimmed();
        // Saving the stored file again would make a second copy and delete the first. The path is
        // unset instead, which also switches off the deletion at the end.
        if (picked == old_path && !picked.isEmpty()) {
            passed.attachment_path.reset();
        } else if (!picked.isEmpty()) {
            copy = m_storage->save(picked);
            passed.attachment_path = *copy;
        } else {
            // Empty but set, unlike the unset path above, so the last condition still sees a
            // change and deletes the old copy.
            passed.attachment_path = QString();
        }
    }
    try {
        m_repository->update_transfer(transfer_id, passed);
    } catch (...) {
        if (copy) m_storage->delete_file(*copy);
        throw;
    }
    // With "a.jpg" stored, a new copy "b.jpg" or an empty path deletes "a.jpg", and an unset path
    // keeps it. Done earlier, a failing update would leave the record pointing to a deleted file.
    if (passed.attachment_path && !old_path.isEmpty() && old_path != *passed.attachment_path)
        m_storage->delete_file(old_path);
}

void AccountService::void_transfer(qint64 transfer_id, const QString& reason) const
{
    m_guard.require(ACCOUNT_MANAGE);
    // The receipt's copy stays in the store; only the repository is called.
    m_repository->void_transfer(transfer_id, reason);
}
