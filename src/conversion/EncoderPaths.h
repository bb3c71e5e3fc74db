#pragma once

#include <QString>

// The encoder's folder beside the program: GetAppFolder() + "ffmpeg/".
QString GetEncoderFolder();
// The encoder itself: GetEncoderFolder() + "ffmpeg".
QString GetEncoderPath();
// The encoder's console log: GetTempFolder() + "conversion_output1.txt".
QString GetLogFileName();
