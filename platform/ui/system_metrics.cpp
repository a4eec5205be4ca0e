/*
 * Answers icon size queries with fixed pixel sizes, 32 or 16, otherwise 0.
 */
#include "platform/ui/resources.h"

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}
