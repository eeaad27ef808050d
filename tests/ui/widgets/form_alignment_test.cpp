/*
 * Shows real widgets while an application-wide event filter is installed and checks the alignment,
 * direction and date format they end up with. The tests install the filter before showing
 * anything, since the changes arrive with the show, and then compare the result with
 * ABSOLUTE_RIGHT or with the value set beforehand. InstalledFilter ties the filter to the scope of
 * one test, so the shared qApp carries nothing over to the next.
 */
#include "ui/widgets/form_alignment.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// AlignAbsolute makes AlignRight mean the physical right. Without it Qt mirrors the flag in a
// right-to-left widget and the text lands on the left.
const Qt::Alignment ABSOLUTE_RIGHT = Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute;

// Installs the filter for one test and removes it again.
class InstalledFilter {
public:
    InstalledFilter() : m_filter(install_form_alignment(qApp)) {}
    // Deleting a QObject also takes it off the objects it filters and out of its parent's
    // children, so qApp keeps no pointer to it.
    ~InstalledFilter() { delete m_filter; }
    FormAlignmentFilter* filter() const { return m_filter; }

private:
    FormAlignmentFilter* m_filter;
};

}  // namespace

TEST(FormAlignment, IsOwnedByTheApplicationAndPassesEveryEventOn)
{
    InstalledFilter installed;
    EXPECT_EQ(installed.filter()->parent(), qApp);
    QLineEdit field;
    QEvent polish(QEvent::Polish);
    QEvent other(QEvent::MouseMove);
    // The events are passed straight to eventFilter, without an event loop. A false result lets Qt
    // deliver the event to its receiver.
    EXPECT_FALSE(installed.filter()->eventFilter(&field, &polish));
    EXPECT_FALSE(installed.filter()->eventFilter(&field, &other));
    // qApp is a QObject but no widget, so the filter must cope with a watched object it cannot
    // align.
    EXPECT_FALSE(installed.filter()->eventFilter(qApp, &polish));
}

TEST(FormAlignment, ATextFieldIsRightAlignedEachTimeItIsShown)
{
    InstalledFilter installed;
    QWidget page;
    auto* field = new QLineEdit(&page);
    // Centred beforehand, so the right alignment seen after show() can only come from the filter.
    field->setAlignment(Qt::AlignCenter);
    page.show();
    EXPECT_EQ(field->alignment(), ABSOLUTE_RIGHT);

    field->setAlignment(Qt::AlignCenter);
    // A change made while the field is visible stays until the next show; hiding and showing the
    // page brings the right alignment back.
    EXPECT_EQ(field->alignment(), Qt::AlignCenter);
    page.hide();
    page.show();
    EXPECT_EQ(field->alignment(), ABSOLUTE_RIGHT);
}

TEST(FormAlignment, InnerFieldsOfDateEditsStayLeftAndOthersGoRight)
{
    InstalledFilter installed;
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* date = new QDateEdit;
    auto* combo = new QComboBox;
    // Only an editable combo box has a line edit; otherwise lineEdit() returns null and the
    // alignment check would dereference it.
    combo->setEditable(true);
    auto* spin = new QSpinBox;
    layout->addWidget(date);
    layout->addWidget(combo);
    layout->addWidget(spin);
    page.show();

    // A date edit nobody configured becomes a Jalali left-to-right field.
    EXPECT_EQ(date->displayFormat(), QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(date->calendar().name(), QStringLiteral("Jalali"));
    EXPECT_EQ(date->calendarWidget()->firstDayOfWeek(), Qt::Saturday);
    // Date edits and spin boxes keep their lineEdit() accessor protected, so the inner field is
    // looked up as a child.
    EXPECT_EQ(date->findChild<QLineEdit*>()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(combo->lineEdit()->alignment(), ABSOLUTE_RIGHT);
    EXPECT_EQ(spin->findChild<QLineEdit*>()->alignment(), ABSOLUTE_RIGHT);
}

TEST(FormAlignment, LabelsOfDialogsGoRightUnlessCentred)
{
    InstalledFilter installed;
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* centred = new QLabel(QStringLiteral("عنوان"));
    centred->setAlignment(Qt::AlignCenter);
    auto* left = new QLabel(QStringLiteral("مبلغ"));
    left->setAlignment(Qt::AlignLeft);
    layout->addWidget(centred);
    layout->addWidget(left);
    dialog.show();
    EXPECT_EQ(centred->alignment(), Qt::AlignCenter);
    // In a dialog an unnamed label is moved from left to right, while the centred one above keeps
    // its alignment.
    EXPECT_EQ(left->alignment(), ABSOLUTE_RIGHT);

    QWidget page;
    auto* page_layout = new QVBoxLayout(&page);
    auto* plain = new QLabel(QStringLiteral("جمع"));
    plain->setAlignment(Qt::AlignLeft);
    auto* caption = new QLabel(QStringLiteral("تاریخ"));
    // Outside a dialog the object name decides: this label and the actions label go right, while
    // the unnamed one keeps AlignLeft.
    caption->setObjectName(QStringLiteral("fieldLabel"));
    caption->setAlignment(Qt::AlignLeft);
    auto* actions = new QLabel(QStringLiteral("شرکت"));
    actions->setObjectName(QStringLiteral("actionsFieldLabel"));
    page_layout->addWidget(plain);
    page_layout->addWidget(caption);
    page_layout->addWidget(actions);
    page.show();
    EXPECT_EQ(plain->alignment(), Qt::AlignLeft);
    EXPECT_EQ(caption->alignment(), ABSOLUTE_RIGHT);
    EXPECT_EQ(actions->alignment(), ABSOLUTE_RIGHT);
}

TEST(FormAlignment, EditorsBecomeRightToLeftUnlessSetLeftToRight)
{
    InstalledFilter installed;
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* rich = new QTextEdit;
    auto* english = new QTextEdit;
    // An explicit call sets WA_SetLayoutDirection, which tells this editor apart from one that
    // merely inherits its direction.
    english->setLayoutDirection(Qt::LeftToRight);
    english->setAlignment(Qt::AlignLeft);
    auto* plain = new QPlainTextEdit;
    auto* plain_english = new QPlainTextEdit;
    plain_english->setLayoutDirection(Qt::LeftToRight);
    layout->addWidget(rich);
    layout->addWidget(english);
    layout->addWidget(plain);
    layout->addWidget(plain_english);
    page.show();

    EXPECT_EQ(rich->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(rich->alignment(), ABSOLUTE_RIGHT);
    EXPECT_EQ(english->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(english->alignment(), Qt::AlignLeft);
    // QPlainTextEdit has no alignment() to read, so only the direction is compared for the plain
    // editors.
    EXPECT_EQ(plain->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(plain_english->layoutDirection(), Qt::LeftToRight);
}
