// Access to the program's resources and to system metrics.
#pragma once

#include <string>

#include "platform/ui/resource_types.h"
#include "platform/ui/ui_types.h"

// Installs the program's resources; the table must outlive every use. Null
// removes them.
void SetResourceTable(const ResourceTable* table);
const ResourceTable* GetResourceTable();

const DialogTemplate* FindDialogTemplate(UINT id);

// Copies string `id` into *text. False, and *text empty, when there is none.
bool LoadStringResource(UINT id, std::u16string* text);

// The icon `id` of the installed table, or null. The handle stays valid for
// the life of the process.
HICON LoadIconResource(UINT id);

// SM_CXICON / SM_CYICON: 32; SM_CXSMICON / SM_CYSMICON: 16; others 0.
int GetSystemMetrics(int index);
