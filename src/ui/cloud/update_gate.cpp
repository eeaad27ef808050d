/*
 * Checks for a release and turns a mandatory one, fresh or cached, into an exit code, 0 once its
 * installer has started and 1 otherwise, while any other release is returned without opening a
 * dialog.
 */
#include "ui/cloud/update_gate.h"

#include "ui/cloud/update_dialog.h"
#include "ui/widgets/ui_seams.h"

UpdateGate run_update_gate(const CloudContext& cloud, double timeout, double deadline)
{
    if (!cloud.enabled()) return {};
    UpdateManager manager(cloud.server_url, cloud.token, timeout);
    manager.set_deadline(deadline);
    std::optional<ReleaseInfo> release;
    try {
        release = manager.check();
    } catch (const UpdateConnectionError&) {
        release = manager.cached_mandatory();
    } catch (const UpdateCheckError&) {
        release.reset();
    }
    if (!release) return {};
    if (!release->mandatory()) return {std::nullopt, release};
    UpdateDialog dialog(*release, cloud);
    ui_seams().run_dialog(&dialog);
    dialog.shutdown();
    return {dialog.installer_launched() ? 0 : 1, std::nullopt};
}
