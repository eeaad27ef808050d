/*
 * Exercises the completer that enable_name_autocomplete() attaches to a line edit, and then the
 * paging cycle of PaginationBar. In that cycle paginate() clamps the page, returns its slice of
 * the list and refreshes the label, buttons and visibility. A click only moves the page and emits
 * pageChanged, so the owner has to call paginate() again to get the new rows. PlacedBar supplies a
 * shown page for the tests that depend on visibility.
 */
#include "ui/widgets/list_tools.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

QList<int> rows(int count)
{
    QList<int> list(count);
    // Values run from 1, so each one equals its row number and a slice is easy to read: the second
    // page of 45 rows holds 21 to 40.
    std::iota(list.begin(), list.end(), 1);
    return list;
}

QStringList completions(QCompleter* completer, const QString& typed)
{
    completer->setCompletionPrefix(typed);
    QStringList found;
    // setCurrentRow() returns false past the last match, which ends the loop. An empty prefix
    // matches the whole list.
    for (int i = 0; completer->setCurrentRow(i); ++i) found << completer->currentCompletion();
    return found;
}

// A bar placed in a shown page, as list pages place it.
struct PlacedBar {
    QWidget page;
    // Created without a parent; the layout hands it to the page, which deletes it.
    PaginationBar* bar = new PaginationBar;
    PlacedBar()
    {
        (new QVBoxLayout(&page))->addWidget(bar);
        page.show();
    }
};

}  // namespace

TEST(NameAutocomplete, OffersEachDistinctNameOnceMatchedAnywhereIgnoringCase)
{
    QLineEdit field;
    // Four entries leave two names: the trailing space is trimmed away, which makes the first two
    // equal, and the empty one is dropped. The spelling in lower case counts as a name of its own.
    enable_name_autocomplete(&field, QStringList{QStringLiteral("Darou Pakhsh "), QStringLiteral("Darou Pakhsh"),
                                                 QStringLiteral("darou pakhsh"), QString()});
    QCompleter* completer = field.completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(completer->filterMode(), Qt::MatchContains);
    EXPECT_EQ(completer->completionMode(), QCompleter::PopupCompletion);
    EXPECT_EQ(completer->popup()->layoutDirection(), Qt::RightToLeft);

    EXPECT_EQ(completions(completer, QStringLiteral("da")).size(), 2);
    // "KH" is found in the middle of "Pakhsh" and in the other case, so both names match.
    EXPECT_EQ(completions(completer, QStringLiteral("KH")).size(), 2);
    EXPECT_TRUE(completions(completer, QStringLiteral("zz")).isEmpty());
}

TEST(NameAutocomplete, SortsByFoldedCaseAndReplacesAnEarlierList)
{
    QLineEdit field;
    // A variant list may mix types: the number 42 is offered as the text "42", and digits sort
    // ahead of letters.
    enable_name_autocomplete(&field, QVariantList{QStringLiteral("پخش البرز"), QStringLiteral("beta"),
                                                  QStringLiteral("Alpha"), 42});
    // A QPointer turns null when its object is destroyed, so the later check can detect the
    // deletion without touching a dangling pointer.
    QPointer<QCompleter> first = field.completer();
    EXPECT_EQ(completions(first, QString()),
              (QStringList{QStringLiteral("42"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                           QStringLiteral("پخش البرز")}));
    EXPECT_EQ(completions(first, QStringLiteral("البرز")), QStringList{QStringLiteral("پخش البرز")});

    enable_name_autocomplete(&field, QStringList{QStringLiteral("داروگستر")});
    EXPECT_TRUE(first.isNull());  // the editor's earlier completer is gone at once
    EXPECT_NE(field.completer(), nullptr);
    EXPECT_EQ(completions(field.completer(), QString()), QStringList{QStringLiteral("داروگستر")});
}

TEST(PaginationBar, IsBuiltAsTheSharedPager)
{
    PaginationBar bar;
    EXPECT_EQ(bar.objectName(), QStringLiteral("paginationBar"));
    EXPECT_EQ(bar.page_size(), 20);
    EXPECT_EQ(bar.previous()->text(), QStringLiteral("‹  قبلی"));
    EXPECT_EQ(bar.next()->text(), QStringLiteral("بعدی  ›"));
    EXPECT_EQ(bar.previous()->objectName(), QStringLiteral("secondaryButton"));
    EXPECT_EQ(bar.label()->objectName(), QStringLiteral("paginationLabel"));
    EXPECT_FALSE(bar.previous()->isEnabled());
    EXPECT_FALSE(bar.next()->isEnabled());
    // A page of zero rows could never divide up a list, so the constructor raises 0 to 1.
    EXPECT_EQ(PaginationBar(0).page_size(), 1);
}

TEST(PaginationBar, HidesWhenOnePageHoldsEverything)
{
    PlacedBar placed;
    // Twenty rows exactly fill one page, the largest list for which the bar stays hidden.
    EXPECT_EQ(placed.bar->paginate(rows(20)).size(), 20);
    EXPECT_FALSE(placed.bar->isVisible());
    EXPECT_EQ(placed.bar->paginate(QList<int>()).size(), 0);
    // An empty list still counts as one page, so the current page number 1 remains valid.
    EXPECT_EQ(placed.bar->page_count(), 1);
    EXPECT_FALSE(placed.bar->isVisible());
}

TEST(PaginationBar, ShowsPageOneOfTwoForTwentyOneRows)
{
    PlacedBar placed;
    EXPECT_EQ(placed.bar->paginate(rows(21)), rows(20));
    EXPECT_TRUE(placed.bar->isVisible());
    EXPECT_EQ(placed.bar->label()->text(), QStringLiteral("صفحه 1 از 2  •  21 ردیف"));
    EXPECT_FALSE(placed.bar->previous()->isEnabled());
    EXPECT_TRUE(placed.bar->next()->isEnabled());
}

TEST(PaginationBar, ButtonsMoveThePageAndSignalWithoutRedrawing)
{
    PlacedBar placed;
    PaginationBar& bar = *placed.bar;
    QSignalSpy changed(&bar, &PaginationBar::pageChanged);
    bar.paginate(rows(45));
    bar.next()->click();
    // The click has moved the page to 2, but the label below still reads page 1 of 3 until
    // paginate() runs again.
    EXPECT_EQ(bar.current_page(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(bar.label()->text(), QStringLiteral("صفحه 1 از 3  •  45 ردیف"));
    EXPECT_EQ(bar.paginate(rows(45)), rows(40).mid(20));
    bar.next()->click();
    EXPECT_EQ(bar.paginate(rows(45)), QList<int>({41, 42, 43, 44, 45}));
    EXPECT_FALSE(bar.next()->isEnabled());
    // Qt ignores click() on a disabled button, so on the last page neither the page nor the signal
    // count changes.
    bar.next()->click();
    EXPECT_EQ(changed.count(), 2);
    bar.previous()->click();
    EXPECT_EQ(bar.current_page(), 2);
    EXPECT_EQ(changed.count(), 3);
}

TEST(PaginationBar, AShrunkListClampsThePage)
{
    PlacedBar placed;
    PaginationBar& bar = *placed.bar;
    bar.paginate(rows(60));
    bar.next()->click();
    // The second click comes without a paginate() between, so clicks count from current_page() and
    // not from the page last drawn.
    bar.next()->click();
    ASSERT_EQ(bar.current_page(), 3);
    const std::vector<int> shrunk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                     21, 22, 23, 24, 25};
    // Page 3 no longer exists, as 25 rows make two pages; the bar falls back to page 2 with rows
    // 21 to 25. The result has the container type of the argument, here std::vector.
    EXPECT_EQ(bar.paginate(shrunk), (std::vector<int>{21, 22, 23, 24, 25}));
    EXPECT_EQ(bar.current_page(), 2);
    EXPECT_EQ(bar.label()->text(), QStringLiteral("صفحه 2 از 2  •  25 ردیف"));
}

TEST(PaginationBar, ResetTakesEffectAtTheNextPaginate)
{
    PlacedBar placed;
    PaginationBar& bar = *placed.bar;
    bar.paginate(rows(30));
    bar.next()->click();
    bar.paginate(rows(30));
    bar.reset();
    // reset() changes only the page to be used next; what is on screen stays in step with the rows
    // still shown there.
    EXPECT_EQ(bar.label()->text(), QStringLiteral("صفحه 2 از 2  •  30 ردیف"));
    EXPECT_EQ(bar.paginate(rows(30)), rows(20));
    EXPECT_EQ(bar.label()->text(), QStringLiteral("صفحه 1 از 2  •  30 ردیف"));
}

TEST(PaginationBar, AnUnplacedBarOpensNoWindowOfItsOwn)
{
    PaginationBar bar;
    bar.paginate(rows(30));
    // Thirty rows need two pages, which would normally show the bar, but a parentless widget made
    // visible becomes a window.
    EXPECT_FALSE(bar.isVisible());
    QWidget page;
    (new QVBoxLayout(&page))->addWidget(&bar);
    page.show();
    // Showing the page is enough to reveal the bar; the paginate() call made before it was placed
    // need not be repeated.
    EXPECT_TRUE(bar.isVisible());
    // The page is declared after the bar and so destroyed first. It would delete the bar, a stack
    // object, if it were still its parent.
    bar.setParent(nullptr);
}
