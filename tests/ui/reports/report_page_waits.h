#pragma once
#include "ui/reports/reports_page.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Waits until the page shows the reports of its last refresh (queued re-runs included).
inline void wait_until_ready(ReportsPage& page)
{
    QSignalSpy spy(&page, &ReportsPage::refreshFinished);
    for (int i = 0; i < 40 && page.busy(); ++i) spy.wait(500);
    ASSERT_FALSE(page.busy());
}
