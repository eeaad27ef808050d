/*
 * Ties a test to one store, an owner's container and a list of the messages raised. The ui_seams()
 * hooks live outside the fixture, so SetUp() points them at it and TearDown() resets them.
 */
#pragma once
// A fresh pharmacy with the container the cheque screens take, and the
// warnings and notices they show collected instead of opened.

#include "app/application/app_container.h"
#include "app/application/services/check_service.h"
#include "app/domain/auth.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/widgets/ui_seams.h"

#include "support/catalog_builders.h"
#include "support/check_builders.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class ChequeScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui_seams().warning = [this](QWidget*, const QString& title, const QString& text) {
            shown.append(title + QStringLiteral("|") + text);
        };
        ui_seams().information = ui_seams().warning;
        ui_seams().question = [this](QWidget*, const QString& title, const QString& text) {
            shown.append(title + QStringLiteral("|") + text);
            return answer_yes;
        };
    }
    // The hooks capture this fixture, so they must not outlive it.
    void TearDown() override { reset_ui_seams(); }

    std::shared_ptr<AppContainer> container_for(const QString& role)
    {
        return std::make_shared<AppContainer>(db, std::make_shared<UserSession>(session_of(role)));
    }
    // Messages pile up during a test, so a step that shows nothing leaves the previous text here.
    QString last_shown() const { return shown.isEmpty() ? QString() : shown.last(); }

    // Must stay above container, whose initialiser uses it: members are initialised in declaration
    // order.
    std::shared_ptr<Database> db = shared_store(QStringLiteral("cheques"));
    std::shared_ptr<AppContainer> container = container_for(QStringLiteral("owner"));
    QStringList shown;
    bool answer_yes = true;
};
