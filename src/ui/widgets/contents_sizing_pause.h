#pragma once
// While a table is refilled in place, each cell set makes the view find the
// cell's place, which measures every row of each column sized to its
// contents. For the pause's life those columns keep their width; they are
// measured once when it ends.

#include <vector>

class QHeaderView;
class QTableWidget;

class ContentsSizingPause {
public:
    explicit ContentsSizingPause(QTableWidget* table);
    ~ContentsSizingPause();
    ContentsSizingPause(const ContentsSizingPause&) = delete;
    ContentsSizingPause& operator=(const ContentsSizingPause&) = delete;

private:
    QHeaderView* m_header;
    std::vector<int> m_paused;
};
