/*
 * Joins fixed names directly onto the application and temporary folder strings, which must
 * therefore end with a slash.
 */
#include "EncoderPaths.h"

#include "util/Folders.h"

QString GetEncoderFolder() {
    return GetAppFolder() + QStringLiteral("ffmpeg/");
}

QString GetEncoderPath() {
    return GetEncoderFolder() + QStringLiteral("ffmpeg");
}

QString GetLogFileName() {
    return GetTempFolder() + QStringLiteral("conversion_output1.txt");
}
