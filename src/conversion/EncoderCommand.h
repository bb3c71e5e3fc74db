#pragma once

// Turns the current options into the encoder's arguments and names the
// output's extension. Options are read at the moment of the call.

#include <QString>
#include <QStringList>

class Options;

// Extension of the selected format without a dot; empty for no format.
QString GetOutputExtension(const Options& options);

// The argument string as one text, for showing and logging:
//   -y -strict experimental -i "<in>" <volume> <codec> <bitrate> <rate> "<out>"
// with empty pieces leaving their separating blanks in place. The paths stand
// as they are, unescaped; nothing inside them is replaced. Formats whose
// files cannot keep a cover picture add "-vn" to their codec piece; the
// others add the mapping that keeps the audio and the covers only. Bitrate
// and rate are those the format's encoder takes (SampleRateFor, BitrateFor).
// An Ogg input (.ogg, .opus, .oga) also has its audio stream's tags made the
// output's file tags.
QString BuildEncoderParams(const Options& options, const QString& inputPath,
                           const QString& outputPath);

// The same pieces as an argument list for starting the encoder directly:
// no shell, no quoting, no re-splitting. Empty pieces give no argument.
QStringList BuildEncoderArguments(const Options& options, const QString& inputPath,
                                  const QString& outputPath);
