#pragma once
// The pages measured offscreen on a generated pharmacy file. Each page adds a
// source under bench/pages/ that registers its measurements with PAGE_BENCH:
//
//   PAGE_BENCH(accounts) {
//       ShellPage* page = nullptr;
//       rec.time("accounts", "first show", 300, [&] { page = env.first_show(shell_pages::kAccounts); });
//       rec.repeat("accounts", "refresh", 300, [&] { page->refresh(); env.settle(page); });
//   }

#include "pharmacy_generator.h"

#include "app/application/cloud_context.h"
#include "app/domain/auth.h"
#include "app/domain/records/catalog_records.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppContainer;
class Database;
class ShellPage;
class QWidget;

// What a measurement works on: the open file, its container and the owner's session.
class PageBenchEnv {
public:
    PageBenchEnv(const QString& path, GeneratorResult books);
    ~PageBenchEnv();

    AppContainer& container() { return *m_container; }
    Database& database();
    const GeneratorResult& books() const { return m_books; }
    const UserSession& session() const { return *m_session; }
    const Pharmacy& pharmacy() const { return m_pharmacy; }
    bool smoke() const { return m_smoke; }
    void set_smoke(bool smoke) { m_smoke = smoke; }

    // Builds the page of a stack index through the registry, refreshes, shows
    // it at 1366 × 768 and lets it paint, as the shell does on a first visit.
    // The page stays owned by the environment until the next first_show or
    // release_page; the harness releases it after each case, outside any timing.
    ShellPage* first_show(int index);
    // Destroys the shown page and whatever it left for deferred deletion.
    void release_page();
    // Processes pending events and paints the widget once.
    void settle(QWidget* widget);

private:
    std::shared_ptr<Database> m_database;
    std::shared_ptr<const UserSession> m_session;
    std::unique_ptr<AppContainer> m_container;
    GeneratorResult m_books;
    Pharmacy m_pharmacy;
    CloudContext m_cloud;
    std::unique_ptr<ShellPage> m_page;
    bool m_smoke = false;
};

class PageBenchRecorder {
public:
    // One run of the body (a first show happens once).
    void time(const std::string& page, const std::string& what, double target_ms, const std::function<void()>& body);
    // The median of several runs.
    void repeat(const std::string& page, const std::string& what, double target_ms,
                const std::function<void()>& body);
    // A figure measured otherwise (a stall, the peak memory), for a --tables run.
    void figure(const std::string& page, const std::string& what, double value, double target) const;
    int iterations = 7;
    bool figures = false;  // also each figure for a --tables run
    bool alone = false;    // one case runs, so the process's peak is its own
    bool all_met() const { return m_missed == 0; }

private:
    void print(const std::string& page, const std::string& what, double target_ms, double ms, double worst);
    int m_missed = 0;
};

using PageBenchFn = void (*)(PageBenchEnv&, PageBenchRecorder&);
struct PageBenchCase {
    const char* name;
    PageBenchFn run;
};
std::vector<PageBenchCase>& page_bench_cases();
struct PageBenchRegistration {
    PageBenchRegistration(const char* name, PageBenchFn run) { page_bench_cases().push_back({name, run}); }
};

#define PAGE_BENCH(name)                                                          \
    static void name##_page_bench(PageBenchEnv& env, PageBenchRecorder& rec);     \
    static const PageBenchRegistration name##_page_bench_registration(#name,      \
                                                                      name##_page_bench); \
    static void name##_page_bench(PageBenchEnv& env, PageBenchRecorder& rec)
