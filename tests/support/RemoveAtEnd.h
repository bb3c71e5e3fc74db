#pragma once

// Names that are no valid text: Qt's recursive removal of a test folder
// cannot name them, so a test removes its own by their bytes, the deepest
// first (files and folders in the order they were made).

#include <QByteArray>

#include <unistd.h>
#include <vector>

struct RemoveAtEnd {
    std::vector<QByteArray> paths;
    ~RemoveAtEnd() {
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            if (::unlink(it->constData()) != 0)
                ::rmdir(it->constData());
    }
};
