#pragma once
// A small pharmacy for the expense screens: a file, two funded accounts, the
// seeded categories and an attachments folder, with the seams recording what
// the screens show. ModalDriver answers the modal dialogs they open.

#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/application/services/account_service.h"
#include "app/application/services/expense_service.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/repositories/account_repository.h"
#include "app/infrastructure/repositories/expense_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/expenses/expense_form_parts.h"
#include "ui/widgets/ui_seams.h"

#include "support/catalog_builders.h"
#include "support/expense_builders.h"
#include "support/funded_accounts.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Answers the modal dialogs that open from now on, one action each, in order;
// a dialog beyond the list is rejected and counted, so no test can hang on one.
class ModalDriver {
public:
    explicit ModalDriver(std::deque<std::function<void(QWidget*)>> actions) : m_actions(std::move(actions))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    int answered() const { return m_answered; }
    int unexpected() const { return m_unexpected; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("answered").toBool()) return;
        modal->setProperty("answered", true);
        if (m_actions.empty()) {
            ++m_unexpected;
            QMetaObject::invokeMethod(modal, "reject");
            return;
        }
        auto action = std::move(m_actions.front());
        m_actions.pop_front();
        ++m_answered;
        action(modal);
    }

    std::deque<std::function<void(QWidget*)>> m_actions;
    QTimer m_timer;
    int m_answered = 0;
    int m_unexpected = 0;
};

class ExpenseScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("expense-screens"));
        folder = make_temp_folder(QStringLiteral("expense-attachments"));
        service = service_as(QStringLiteral("owner"));
        accounts = std::make_shared<AccountService>(std::make_shared<AccountRepository>(db), std::make_shared<AttachmentStorage>(), owner_guard());
        const std::vector<ExpenseCategory> seeded = service->categories();
        rent = seeded[1].id;
        other = seeded[7].id;
        cash = insert_account(*db, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"), 50000000);
        bank = insert_account(*db, QStringLiteral("بانک ملت"), QStringLiteral("bank"), 20000000);
        ui_seams().warning = [this](QWidget*, const QString& title, const QString& text) {
            warnings << title + QStringLiteral("|") + text;
        };
        ui_seams().question = [this](QWidget*, const QString& title, const QString& text) {
            questions << title + QStringLiteral("|") + text;
            return answer;
        };
        ui_seams().open_url = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        expense_text_prompt() = [this](QWidget*, const QString& title, const QString& label,
                                       const QString& text) -> std::optional<QString> {
            prompts << title + QStringLiteral("|") + label + QStringLiteral("|") + text;
            return typed;
        };
    }
    void TearDown() override
    {
        reset_ui_seams();
        reset_expense_text_prompt();
    }
    std::shared_ptr<ExpenseService> service_as(const QString& role) const
    {
        return std::make_shared<ExpenseService>(std::make_shared<ExpenseRepository>(db),
                                                std::make_shared<AttachmentStorage>(folder), guard_of(role));
    }
    qint64 add_expense(qint64 amount, const QString& description = QStringLiteral("اجاره اردیبهشت"),
                       const QString& date = QStringLiteral("۱۴۰۳/۰۲/۱۰"))
    {
        return service->create(expense_values(rent, cash, amount, date, description));
    }
    QString file_in(const QString& dir, const QString& name, const QByteArray& bytes = "scan") const
    {
        const QString path = dir + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    std::shared_ptr<Database> db;
    QString folder;
    std::shared_ptr<ExpenseService> service;
    std::shared_ptr<AccountService> accounts;
    qint64 rent = 0;
    qint64 other = 0;
    qint64 cash = 0;
    qint64 bank = 0;
    QStringList warnings;
    QStringList questions;
    QStringList prompts;
    QStringList opened;
    bool answer = true;
    std::optional<QString> typed;
};

// The texts of the buttons in a table cell, in layout order.
inline QStringList cell_buttons(QTableWidget* table, int row, int column)
{
    QStringList texts;
    if (QWidget* cell = table->cellWidget(row, column))
        for (QPushButton* b : cell->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) texts << b->text();
    return texts;
}

inline QPushButton* cell_button(QTableWidget* table, int row, int column, const QString& text)
{
    if (QWidget* cell = table->cellWidget(row, column))
        for (QPushButton* b : cell->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->text() == text) return b;
    return nullptr;
}
