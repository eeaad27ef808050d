#pragma once
// Asserts that a call is refused with exactly the given user message.

#include "app/core/errors.h"

#include <QString>

#include <gtest/gtest.h>

template <class F>
void expect_user_error(const QString& message, F&& call)
{
    try {
        call();
        ADD_FAILURE() << "expected the refusal: " << message.toStdString();
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), message);
    }
}
