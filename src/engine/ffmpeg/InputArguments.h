#pragma once

// How FFmpeg opens a file the user listed, in every pass that reads one (the
// header probe, the analysis, the encode, the decode check of an output): as
// a local file in one of the audio containers, and as nothing else. FFmpeg
// goes by a file's content, not its name, so without this a text file named
// .mp3 could be read as an HLS playlist or a concat list and make FFmpeg open
// other files, network addresses or devices on the user's behalf.

#include <QString>
#include <QStringList>

// The demuxers a listed file may be read with, as FFmpeg's -format_whitelist
// takes them: the containers of the input extensions (AudioFiles) and of the
// output formats, nothing that reads a list of other inputs.
const QString& AllowedInputFormats();

// The options that go before a listed file's "-i": "-protocol_whitelist file
// -format_whitelist <AllowedInputFormats()>". A file whose content is some
// other format fails with "Format not on whitelist" and ": Invalid argument"
// before anything is read through it.
const QStringList& InputOptions();

// InputOptions(), then "-i <path>".
QStringList InputArguments(const QString& inputPath);
