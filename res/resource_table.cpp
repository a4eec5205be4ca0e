#include "res/kestrum_resources.h"

const ResourceTable& KestrumResourceTable() {
    static const ResourceTable table = {KestrumDialogs(), KestrumStrings(), KestrumIcons()};
    return table;
}
