#pragma once
// A pharmacy file with a cash box, two banks and two terminals, the sales and
// account services over it, and a runner that answers the dialogs the sales
// screens open.

#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/application/services/account_service.h"
#include "app/application/services/sales_service.h"
#include "app/infrastructure/repositories/account_repository.h"
#include "app/infrastructure/repositories/sales_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/sales_builders.h"
#include "ui/sales/sales_form_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <gtest/gtest.h>

class SalesScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        books = make_sales_books(QStringLiteral("sales-screens"));
        sales = std::make_shared<SalesService>(std::make_shared<SalesRepository>(books.db), owner_guard());
        accounts = std::make_shared<AccountService>(std::make_shared<AccountRepository>(books.db), std::make_shared<AttachmentStorage>(), owner_guard());
        ui_seams().warning = [this](QWidget*, const QString& title, const QString& text) {
            warnings << title + QStringLiteral("|") + text;
        };
        ui_seams().information = [this](QWidget*, const QString& title, const QString& text) {
            informations << title + QStringLiteral("|") + text;
        };
        ui_seams().question = [this](QWidget*, const QString& title, const QString& text) {
            questions << title + QStringLiteral("|") + text;
            return answer;
        };
    }
    void TearDown() override
    {
        reset_ui_seams();
    }

    // Each dialog the screens open goes to `answer_dialog`, which fills it and
    // returns its result; the runner counts the dialogs.
    void answer_with(std::function<int(QDialog&, int)> answer_dialog)
    {
        ui_seams().run_dialog = [this, answer_dialog](QDialog* d) { return answer_dialog(*d, runs++); };
    }

    SalesBooks books;
    std::shared_ptr<SalesService> sales;
    std::shared_ptr<AccountService> accounts;
    QStringList warnings;
    QStringList informations;
    QStringList questions;
    bool answer = true;
    int runs = 0;
};
