/*
 * Keeps the language objects as a chain through m_before, with g_inUse at the newest, and
 * announces each change of file through changed().
 */
#include "texts/InterfaceLanguage.h"

#include "texts/QtTranslation.h"
#include "platform/Folders.h"

namespace {
InterfaceLanguage* g_inUse = nullptr;
} // namespace

InterfaceLanguage::InterfaceLanguage(QObject* parent) : QObject(parent), m_before(g_inUse) {
    g_inUse = this;
}

InterfaceLanguage::~InterfaceLanguage() {
    if (g_inUse == this)
        g_inUse = m_before;
}

void InterfaceLanguage::setFile(const QString& path) {
    m_file = path;
    emit changed();
}

void InterfaceLanguage::choose(const QString& name) {
    m_file = LanguageFilePath(name);
    // Called before changed() goes out, so that whatever re-captions itself then finds Qt's own
    // texts already switched.
    LoadQtTranslation(name);
    emit changed();
}

const InterfaceLanguage* InterfaceLanguage::inUse() {
    return g_inUse;
}

QString LanguageFilePath(const QString& name) {
    return GetAppFolder() + QStringLiteral("Langs/") + name + QStringLiteral(".ini");
}
