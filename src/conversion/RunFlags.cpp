/*
 * Defines the shared run state: flags down, texts empty.
 */
#include "RunFlags.h"

bool StopRequested = false;
bool CloseRequested = false;
bool ApplicationTerminating = false;

QString EncoderError;
QString DurationText;
