#pragma once
// The shell's pages: one line each, in sidebar order, with its stack index,
// sidebar title, icon, permission key, group, whether it is rebuilt for every
// pharmacy, and the factory that builds it. The main window builds its stack,
// sidebar and first-page rule from this table alone.

#include "app/application/cloud_context.h"
#include "app/domain/auth.h"
#include "app/domain/shell_pages.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppContainer;
class PharmacyService;
struct ReleaseInfo;
class ShellPage;
struct Pharmacy;

namespace shell_pages {
inline const QString kWindowTitle = QStringLiteral("حسابداری داروخانه");
inline const QString kDefaultColor = QStringLiteral("#3474E5");
}  // namespace shell_pages

struct PageInfo {
    int index;
    QString title;
    QString icon;
    QString permission;
    int group;
    bool pharmacy_bound = true;  // false: built once per window
};

// What a factory may build a page over.
struct PageContext {
    AppContainer& container;
    const Pharmacy& pharmacy;
    const UserSession* session;  // none: a window without a signed-in user
    QString actor;               // the audit actor's name
    const CloudContext& cloud;
    std::shared_ptr<PharmacyService> pharmacies;
    const std::optional<ReleaseInfo>* available_release = nullptr;  // the release offered at start-up
};

using PageFactory = std::function<ShellPage*(const PageContext&)>;

struct PageEntry {
    PageInfo info;
    PageFactory make;
};

// The registry in sidebar order.
const std::vector<PageEntry>& PAGE_REGISTRY();
// The same pages in stack order, and the sidebar order as stack indexes.
const std::vector<PageInfo>& PAGE_TABLE();
const std::vector<int>& SIDEBAR_ORDER();
const PageEntry& page_entry(int index);
// Whether the session may see a page's sidebar entry (no session: everything).
bool page_visible(const UserSession* session, const PageInfo& page);
// The first page to open: the dashboard when visible, else the first visible entry.
int first_page_for(const UserSession* session);
