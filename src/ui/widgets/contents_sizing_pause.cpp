/*
 * Switches a table's content-sized columns to Interactive on construction and back on destruction,
 * through the header pointer taken at the start, so the table must outlive the object.
 */
#include "ui/widgets/contents_sizing_pause.h"

#include <QHeaderView>
#include <QTableWidget>

ContentsSizingPause::ContentsSizingPause(QTableWidget* table) : m_header(table->horizontalHeader())
{
    for (int section = 0; section < m_header->count(); ++section)
        if (m_header->sectionResizeMode(section) == QHeaderView::ResizeToContents) {
            m_header->setSectionResizeMode(section, QHeaderView::Interactive);
            // Only sections recorded here are restored, so stretched columns are left alone.
            m_paused.push_back(section);
        }
}

ContentsSizingPause::~ContentsSizingPause()
{
    // A column fixed meanwhile (fitted to its widgets) stays as it was set.
    for (int section : m_paused)
        if (m_header->sectionResizeMode(section) == QHeaderView::Interactive)
            m_header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
}
