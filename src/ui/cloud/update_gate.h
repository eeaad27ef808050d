#pragma once
// The update gate of start-up: a mandatory release is installed or the
// program ends; any other release is handed to the main windows.

#include "app/application/cloud_context.h"
#include "app/updates/update_manager.h"

#include <optional>

struct UpdateGate {
    std::optional<int> exit_code;             // set: end the process with it
    std::optional<ReleaseInfo> release;        // a release for the update centre
};

// Skipped without a service address and token. A connection failure, a
// passed deadline among them, falls back to the cached mandatory release; a
// refusal means no release.
UpdateGate run_update_gate(const CloudContext& cloud, double timeout = 6.0,
                           double deadline = UpdateManager::kCheckDeadlineSeconds);
