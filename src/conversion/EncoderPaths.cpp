#include "EncoderPaths.h"

#include "util/uFunctions.h"

QString GetEncoderFolder() {
    return GetAppFolder() + QStringLiteral("ffmpeg/");
}

QString GetEncoderPath() {
    return GetEncoderFolder() + QStringLiteral("ffmpeg");
}

QString GetLogFileName() {
    return GetTempFolder() + QStringLiteral("conversion_output1.txt");
}
