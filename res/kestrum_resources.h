// The program's resources, as the framework takes them.
#pragma once

#include <span>

#include "platform/ui/resource_types.h"

std::span<const DialogTemplate> KestrumDialogs();
std::span<const StringResource> KestrumStrings();
std::span<const IconResource> KestrumIcons();

// All of the above in one table, for SetResourceTable.
const ResourceTable& KestrumResourceTable();
