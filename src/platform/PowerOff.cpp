#include "platform/PowerOff.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace platform {

namespace {

// systemctl asks logind, which decides by the session's rights (polkit). The
// request is handed over and not waited for: once it is granted the machine
// goes down, and a refusal would only be learned after the user has left.
class SystemPowerOff : public PowerOff {
public:
    bool requestPowerOff() override {
        const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
        if (systemctl.isEmpty())
            return false;
        return QProcess::startDetached(systemctl, {QStringLiteral("poweroff")});
    }
};

PowerOff* g_replacement = nullptr;

} // namespace

PowerOff& CurrentPowerOff() {
    static SystemPowerOff system;
    return g_replacement ? *g_replacement : system;
}

void SetPowerOff(PowerOff* replacement) {
    g_replacement = replacement;
}

} // namespace platform
