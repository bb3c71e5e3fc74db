#pragma once

// Lets GoogleTest show a row's status as its English text and, for an error,
// the phrase it keeps, in failure messages.

#include "engine/run/RowStatus.h"

#include <ostream>
#include <vector>

inline void PrintTo(const RowStatus& status, std::ostream* os) {
    *os << '"' << status.text().toStdString() << '"';
}

inline void PrintTo(const std::vector<RowStatus>& list, std::ostream* os) {
    *os << '{';
    for (size_t i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(list[i], os);
    }
    *os << '}';
}
