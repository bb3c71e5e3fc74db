#pragma once

// Levels as the interface language writes its numbers, with a real minus
// sign as the volume list writes "−16 LUFS": a change "+12.3", "−4.5", and a
// level "−16", "−17.8".

#include <QString>

QString SignedLevel(double value, int decimals);
QString Level(double value, int decimals);
