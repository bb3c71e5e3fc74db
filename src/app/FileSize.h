#pragma once

#include <QString>

// "#.## GB", "#.## MB", "#.## KB" or "#.## bytes" with the locale's decimal
// separator; 0 gives " bytes".
QString FormatFileSize(qint64 size);
