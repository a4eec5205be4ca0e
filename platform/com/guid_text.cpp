// Class and interface ids as registration file names.
#include <cstdio>

#include "platform/com/com.h"

void GuidToText(const GUID& id, char (&text)[kGuidTextSize]) {
    // Data4 is printed byte by byte, so IID_IClassFactory gives
    // {00000001-0000-0000-C000-000000000046}; its 38 characters and the zero fill the array
    // exactly.
    std::snprintf(text, kGuidTextSize, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(id.Data1), static_cast<unsigned>(id.Data2),
                  static_cast<unsigned>(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
}
