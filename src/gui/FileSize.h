#pragma once

#include <QString>

// "#.## GB", "#.## MB", "#.## KB" or "# bytes" in the interface language:
// its decimal mark and its unit words ("85,94 MB", "0 Bytes", "12 Ko").
QString FormatFileSize(qint64 size);
