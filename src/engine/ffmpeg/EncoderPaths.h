#pragma once

#include <QString>

// The encoder's folder beside the program: GetAppFolder() + "ffmpeg/".
QString GetEncoderFolder();
// The encoder itself: GetEncoderFolder() + "ffmpeg".
QString GetEncoderPath();
// The console log of the job in `slot` (0, 1, ...): conversion_output<slot+1>.txt.
QString LogFileNameFor(int slot);
