// The class object of CLSID_OutputLibrary. One static instance serves the
// process; its count never ends it.
#pragma once

#include "platform/com/com.h"

namespace kestrum::virtual_output {

IClassFactory& OutputLibraryFactory();

}  // namespace kestrum::virtual_output
