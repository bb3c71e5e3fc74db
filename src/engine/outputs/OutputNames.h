#pragma once

// The output's name from the user's template.

#include <QString>

// The template with "%FILENAME%" (the source's name without its extension)
// and "%DATE%" (today in the user's short date format, "/" made "-") filled
// in, ignoring case, then "." and the extension. One pass, so a file named
// "%DATE%.wav" keeps its name.
QString OutputName(const QString& nameTemplate, const QString& fileName, const QString& extension);

// Whether the template names a file inside the output folder: not empty,
// no "/", and not "." or "..".
bool IsUsableNameTemplate(const QString& nameTemplate);
