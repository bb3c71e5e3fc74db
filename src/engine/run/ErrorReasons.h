#pragma once

// What a failed row's error phrase means, in words a listener understands.
// The phrases are the encoder's own (as FindEncoderError gives them) and the
// job's codes (DURATION_EMPTY, DURATION_UNKNOWN, and ENCODER_CRASHED or
// ENCODER_KILLED for an encoder ended by a signal); several phrases share one
// reason.

#include "texts/Messages.h"

#include <QString>

// The reason for `phrase`, or nullptr for a phrase the run does not know
// (a system error's own text), which is then shown as it is.
const Message* ReasonForErrorPhrase(const QString& phrase);
