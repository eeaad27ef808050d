// The dashboard's tool rail and drawer, and its notes and tasks panels.

#include "ui/dashboard/dashboard_page.h"

#include "app/application/services/dashboard_service.h"
#include "ui/widgets/ui_seams.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One entry of the rail. The kind ends up in the button's toolKind property; the entry's position
// in the array serves as button id and as page index in the drawer's stack.
struct Tool {
    const char* icon;
    QString tooltip;
    const char* kind;
};

// Adds an empty panel to the stack and hands its layout back through the reference. The panel
// takes the next free stack index, so the order in which panels are built decides which tool
// button shows them.
QFrame* side_panel(QStackedWidget* stack, QVBoxLayout*& layout)
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("dashboardSideToolPanel"));
    panel->setLayoutDirection(Qt::RightToLeft);
    stack->addWidget(panel);
    layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 16, 14, 14);
    layout->setSpacing(10);
    return panel;
}

// The stretch of 1 gives the list the height that the header and input rows above it leave over.
QListWidget* tool_list(QVBoxLayout* into)
{
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("dashboardToolList"));
    into->addWidget(list, 1);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// Shows a line of text where there are no entries. Without flags it can be neither selected nor
// enabled, and as it carries no row widget, clear_list_later drops it through the plain clear().
void add_placeholder(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::NoItemFlags);
    list->addItem(item);
}

// Rows are rebuilt from inside one of their own buttons' handlers, so the old
// widgets go only once control is back in the event loop.
void clear_list_later(QListWidget* list)
{
    // Each row widget is detached before clear() removes its item, then hidden at once so that it
    // does not linger over the new rows until the deferred delete runs. removeItemWidget leaves
    // the item in place, so count() and the indexes hold during the loop.
    for (int i = 0; i < list->count(); ++i)
        if (QWidget* w = list->itemWidget(list->item(i))) {
            list->removeItemWidget(list->item(i));
            w->hide();
            w->deleteLater();
        }
    list->clear();
}

// Call this with the row already filled: the size hint is read once, and a list item does not take
// its height from the widget placed on it. The item has to be in the list before setItemWidget,
// which locates the row through it; from then on the list owns the widget.
void add_row(QListWidget* list, QWidget* row)
{
    auto* item = new QListWidgetItem;
    // Enabled but not selectable, so a click beside the row's buttons selects nothing.
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(row->sizeHint());
    list->addItem(item);
    list->setItemWidget(item, row);
}

}  // namespace

void DashboardPage::build_tool_rail(QBoxLayout* into)
{
    auto* rail = new QFrame;
    rail->setObjectName(QStringLiteral("dashboardToolRail"));
    rail->setFixedWidth(48);
    into->addWidget(rail);
    auto* layout = new QVBoxLayout(rail);
    layout->setContentsMargins(5, 12, 5, 12);
    layout->setSpacing(10);
    m_tool_group = new QButtonGroup(this);
    m_tool_group->setExclusive(true);
    const Tool tools[] = {{"dashboard-calendar.svg", QStringLiteral("تقویم"), "calendar"},
                          {"dashboard-note.svg", QStringLiteral("یادداشتها"), "notes"},
                          {"dashboard-tasks.svg", QStringLiteral("کارهای امروز و فردا"), "tasks"}};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("dashboardToolButton"));
        button->setFixedSize(38, 38);
        button->setIconSize(QSize(20, 20));
        button->setIcon(QIcon(QStringLiteral(":/ui/assets/") + QString::fromLatin1(tools[i].icon)));
        button->setToolTip(tools[i].tooltip);
        button->setProperty("toolKind", QString::fromLatin1(tools[i].kind));
        button->setCheckable(true);
        button->setChecked(i == 0);
        // The id equals the stack index, which lets switch_tool use one number for both the page
        // and the button.
        m_tool_group->addButton(button, i);
        layout->addWidget(button);
        // Bound to clicked, which setChecked does not emit, so switch_tool can check the button
        // without calling itself again.
        connect(button, &QPushButton::clicked, this, [this, i] { switch_tool(i); });
    }
    layout->addStretch();
}

void DashboardPage::build_tool_drawer(QBoxLayout* into)
{
    m_drawer = new QFrame;
    m_drawer->setObjectName(QStringLiteral("dashboardToolDrawer"));
    m_drawer->setMinimumWidth(330);
    m_drawer->setMaximumWidth(390);
    into->addWidget(m_drawer, 2);
    auto* layout = new QVBoxLayout(m_drawer);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tool_stack = new QStackedWidget;
    m_tool_stack->setObjectName(QStringLiteral("dashboardToolStack"));
    layout->addWidget(m_tool_stack);
    // The one panel built with the drawer. It has to come first to hold stack index 0, the id of
    // the button that starts checked.
    build_calendar_panel();
}

void DashboardPage::build_side_panels()
{
    // The notes and tasks panels stay hidden behind the calendar until asked
    // for; each refresh would style, lay out and fill them for nothing.
    if (m_notes_list) return;
    // Notes before tasks: they land on stack indexes 1 and 2, matching the ids of their rail
    // buttons. The notes list is created in here, and its pointer stands for both panels in the
    // check above.
    build_notes_panel();
    build_tasks_panel();
}

void DashboardPage::switch_tool(int index)
{
    // The page has to be in the stack before setCurrentIndex, which ignores an index it does not
    // have.
    if (index > 0) build_side_panels();
    m_tool_stack->setCurrentIndex(index);
    m_drawer->show();
    // A click has already checked the button; this keeps the rail in step when the method is
    // called from code.
    if (QAbstractButton* button = m_tool_group->button(index)) button->setChecked(true);
    // The list is read again at each opening, so a panel built just now is filled and an older one
    // is brought up to date.
    if (index == 1) refresh_notes();
    if (index == 2) refresh_tasks();
}

void DashboardPage::close_tool_drawer()
{
    // The drawer is hidden, not destroyed, so an unfinished note is still in its editor when
    // switch_tool shows the drawer again.
    m_drawer->hide();
    // An exclusive group keeps one button on; it lets go for a moment.
    m_tool_group->setExclusive(false);
    for (QAbstractButton* button : m_tool_group->buttons()) button->setChecked(false);
    m_tool_group->setExclusive(true);
}

void DashboardPage::build_notes_panel()
{
    QVBoxLayout* layout = nullptr;
    side_panel(m_tool_stack, layout);
    panel_header(layout, QStringLiteral("یادداشتها"));
    m_note_compose = new QPushButton(QStringLiteral("＋   یک یادداشت بنویسید..."));
    m_note_compose->setObjectName(QStringLiteral("dashboardNoteCompose"));
    connect(m_note_compose, &QPushButton::clicked, this, [this] { open_note_editor(); });
    layout->addWidget(m_note_compose);

    m_note_editor = new QFrame;
    m_note_editor->setObjectName(QStringLiteral("dashboardNoteEditor"));
    // Starts hidden. open_note_editor and close_note_editor swap it with the compose button, so
    // the two do not show together.
    m_note_editor->hide();
    layout->addWidget(m_note_editor);
    auto* editor = new QVBoxLayout(m_note_editor);
    editor->setContentsMargins(11, 10, 11, 9);
    editor->setSpacing(4);
    m_note_title = new QLineEdit;
    m_note_title->setObjectName(QStringLiteral("dashboardNoteTitleInput"));
    m_note_title->setPlaceholderText(QStringLiteral("عنوان"));
    editor->addWidget(m_note_title);
    m_note_content = new QPlainTextEdit;
    m_note_content->setObjectName(QStringLiteral("dashboardNoteContentInput"));
    m_note_content->setPlaceholderText(QStringLiteral("یادداشت بنویسید..."));
    m_note_content->setMinimumHeight(92);
    editor->addWidget(m_note_content);
    auto* buttons = new QHBoxLayout;
    editor->addLayout(buttons);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setObjectName(QStringLiteral("dashboardToolTextButton"));
    connect(cancel, &QPushButton::clicked, this, &DashboardPage::close_note_editor);
    auto* done = new QPushButton(QStringLiteral("انجام شد"));
    done->setObjectName(QStringLiteral("dashboardNoteDone"));
    connect(done, &QPushButton::clicked, this, &DashboardPage::save_note);
    buttons->addWidget(cancel);
    buttons->addWidget(done);

    m_notes_list = tool_list(layout);
    // Users who may not manage still get the list; refresh_notes hides the edit and delete buttons
    // of its rows by the same test.
    if (!m_service->can_manage()) m_note_compose->hide();
}

void DashboardPage::build_tasks_panel()
{
    QVBoxLayout* layout = nullptr;
    side_panel(m_tool_stack, layout);
    panel_header(layout, QStringLiteral("کارها"));
    m_task_day = new QComboBox;
    layout->addWidget(m_task_day);
    // The date text travels as item data, so add_task and refresh_tasks read the day from the
    // combo and do not depend on the order of its items.
    m_task_day->addItem(QStringLiteral("امروز"), m_today_text);
    m_task_day->addItem(QStringLiteral("فردا"), m_tomorrow_text);
    // Connected after the items are in, so filling the combo does not start a refresh while the
    // list is still missing.
    connect(m_task_day, &QComboBox::currentIndexChanged, this, &DashboardPage::refresh_tasks);
    auto* input_row = new QHBoxLayout;
    layout->addLayout(input_row);
    m_task_input = new QLineEdit;
    m_task_input->setPlaceholderText(QStringLiteral("کار جدید..."));
    connect(m_task_input, &QLineEdit::returnPressed, this, &DashboardPage::add_task);
    input_row->addWidget(m_task_input, 1);
    auto* add = new QPushButton(QStringLiteral("＋"));
    add->setObjectName(QStringLiteral("dashboardToolAdd"));
    connect(add, &QPushButton::clicked, this, &DashboardPage::add_task);
    input_row->addWidget(add);
    m_tasks_list = tool_list(layout);
    if (!m_service->can_manage()) {
        m_task_input->hide();
        add->hide();
    }
}

// Serves new and existing notes: without an id, save_note adds a note; with one, it updates that
// note. The panels are built first because a call may come before the notes tool was ever opened,
// when the editor's fields are still null.
void DashboardPage::open_note_editor(std::optional<qint64> note_id, const QString& title, const QString& content)
{
    build_side_panels();
    m_note_id = note_id;
    m_note_title->setText(title);
    m_note_content->setPlainText(content);
    m_note_compose->hide();
    m_note_editor->show();
    // A note without a title starts in the title field; one that has a title goes straight to its
    // text.
    if (title.isEmpty()) m_note_title->setFocus();
    else m_note_content->setFocus();
}

void DashboardPage::close_note_editor()
{
    build_side_panels();
    // Drops the link to the edited note, so a later save that did not pass through
    // open_note_editor adds a note and cannot overwrite the old one.
    m_note_id.reset();
    m_note_title->clear();
    m_note_content->clear();
    m_note_editor->hide();
    if (m_service->can_manage()) m_note_compose->show();
}

void DashboardPage::save_note()
{
    build_side_panels();
    const QString title = m_note_title->text();
    const QString content = m_note_content->toPlainText();
    const bool saved = run_guarded(this, QStringLiteral("یادداشت"), [&] {
        // The service takes the content before the title, the reverse of open_note_editor. Both
        // are QString, so the compiler would not notice a swap.
        if (m_note_id) m_service->update_note(*m_note_id, content, title);
        else m_service->add_note(content, title);
    });
    // The editor stays open with the typed text, and the user can try again without losing it.
    if (!saved) return;
    close_note_editor();
    refresh_notes();
}

void DashboardPage::refresh_notes()
{
    // Null until the side panels are first built. run_refresh calls this on each pass, so an
    // unopened panel costs no read.
    if (!m_notes_list) return;
    clear_list_later(m_notes_list);
    const std::vector<DashboardNote> notes = m_service->list_notes();
    if (notes.empty()) {
        add_placeholder(m_notes_list, QStringLiteral("هنوز یادداشتی ثبت نشده است"));
        return;
    }
    for (const DashboardNote& note : notes) {
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("dashboardToolItem"));
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(6);
        if (!note.title.isEmpty()) {
            auto* title = new QLabel(note.title);
            title->setObjectName(QStringLiteral("dashboardToolItemTitle"));
            // A QLabel guesses the format by default; plain text keeps a title that contains HTML
            // tags from being rendered as markup.
            title->setTextFormat(Qt::PlainText);
            title->setWordWrap(true);
            layout->addWidget(title);
        }
        auto* body = new QPlainTextEdit;
        body->setObjectName(QStringLiteral("dashboardToolItemText"));
        body->setReadOnly(true);
        body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        body->setPlainText(note.content);
        // The height is worked out on a separate document with the same font, wrapped at 285
        // pixels, plus 12. A measured 60 gives 72; 20 gives 32 and is raised to 48; 200 gives 212
        // and is cut to 140, where the vertical scroll bar takes over.
        QTextDocument measure;
        measure.setDefaultFont(body->font());
        measure.setPlainText(note.content);
        measure.setTextWidth(285);
        body->setFixedHeight(std::clamp(int(measure.size().height()) + 12, 48, 140));
        body->setVisible(!note.content.isEmpty());
        layout->addWidget(body);
        auto* actions = new QHBoxLayout;
        actions->addStretch();
        auto* edit = new QPushButton(QStringLiteral("ویرایش"));
        edit->setObjectName(QStringLiteral("dashboardToolTextButton"));
        // The handler holds its own copies of id, title and text, since the notes vector is a
        // local that is gone by the time the button is clicked.
        connect(edit, &QPushButton::clicked, this,
                [this, id = note.id, t = note.title, c = note.content] { open_note_editor(id, t, c); });
        auto* remove = new QPushButton(QStringLiteral("حذف"));
        remove->setObjectName(QStringLiteral("dashboardToolDelete"));
        connect(remove, &QPushButton::clicked, this, [this, id = note.id] { delete_note(id); });
        actions->addWidget(edit);
        actions->addWidget(remove);
        layout->addLayout(actions);
        edit->setVisible(m_service->can_manage());
        remove->setVisible(m_service->can_manage());
        add_row(m_notes_list, frame);
    }
}

// The list is read again whether or not the delete went through, so it shows what the service
// holds.
void DashboardPage::delete_note(qint64 note_id)
{
    run_guarded(this, QStringLiteral("یادداشت"), [&] { m_service->delete_note(note_id); });
    refresh_notes();
}

void DashboardPage::add_task()
{
    build_side_panels();
    const QString date = m_task_day->currentData().toString();
    // On failure the typed text stays in the field for another try. On success the week strip is
    // refreshed along with the list, because its indicators may change with the new task.
    if (!run_guarded(this, QStringLiteral("کار جدید"), [&] { m_service->add_task(m_task_input->text(), date); })) return;
    m_task_input->clear();
    refresh_tasks();
    refresh_week_indicators();
}

void DashboardPage::refresh_tasks()
{
    if (!m_tasks_list) return;
    clear_list_later(m_tasks_list);
    const QString date = m_task_day->currentData().toString();
    // A combo without a current item gives an empty date; the list then stays blank, without a
    // placeholder.
    if (date.isEmpty()) return;
    const std::vector<DashboardTask> tasks = m_service->list_tasks(date);
    if (tasks.empty()) {
        add_placeholder(m_tasks_list, QStringLiteral("کاری برای این روز ثبت نشده است"));
        return;
    }
    for (const DashboardTask& task : tasks) {
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("dashboardTaskItem"));
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(6);
        auto* check = new QCheckBox(task.title);
        check->setObjectName(QStringLiteral("dashboardTaskCheck"));
        check->setChecked(task.is_completed);
        check->setEnabled(m_service->can_manage());
        // Connected after setChecked, so showing a task that is already completed does not count
        // as a toggle and write it back.
        connect(check, &QCheckBox::toggled, this, [this, id = task.id](bool on) { set_task_completed(id, on); });
        layout->addWidget(check, 1);
        auto* remove = new QPushButton(QStringLiteral("×"));
        remove->setObjectName(QStringLiteral("dashboardToolDeleteIcon"));
        remove->setVisible(m_service->can_manage());
        connect(remove, &QPushButton::clicked, this, [this, id = task.id] { delete_task(id); });
        layout->addWidget(remove);
        add_row(m_tasks_list, frame);
    }
}

// By now the checkbox already shows the new state. If the write fails, refresh_tasks builds the
// row again from the stored task, which puts the box back.
void DashboardPage::set_task_completed(qint64 task_id, bool completed)
{
    run_guarded(this, QStringLiteral("کار"), [&] { m_service->set_task_completed(task_id, completed); });
    refresh_tasks();
    refresh_week_indicators();
}

// Takes the id by value, so it stays valid while refresh_tasks discards the row whose button made
// the call.
void DashboardPage::delete_task(qint64 task_id)
{
    run_guarded(this, QStringLiteral("کار"), [&] { m_service->delete_task(task_id); });
    refresh_tasks();
    refresh_week_indicators();
}
