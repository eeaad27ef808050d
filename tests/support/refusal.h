#pragma once
// The one refusal helper of the tests: EXPECT_EQ(refusal_of([&] { ... }), "message").

#include "support/qstring_printing.h"

#include <QString>

#include <functional>

// The message of the UserError the call raises; empty when it raises none.
QString refusal_of(const std::function<void()>& call);
