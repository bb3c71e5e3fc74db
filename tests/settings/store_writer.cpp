// Writes <count> integer options named <prefix>0, <prefix>1, ... to the
// current user's store, one write per value, as the settings window does.
// Used by the store test to run two writers at the same moment.

#include "settings/OptionStore.h"
#include "platform/Error.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: options_store_writer <prefix> <count>\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    try {
        for (int i = 0; i < count; ++i)
            RegWriteInteger(OptionsKey, prefix + QString::number(i), i);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
