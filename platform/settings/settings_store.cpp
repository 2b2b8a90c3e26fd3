#include "platform/settings/settings_store.h"

#include <QSettings>
#include <QString>
#include <filesystem>
#include <system_error>

#include "platform/core/user_dirs.h"

namespace platform {

namespace {

// The key's backslashes become the store's group separators, and the value is the last part.
QString settingsKey(const std::string& key, const std::string& name) {
    QString path = QString::fromStdString(key);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path + QLatin1Char('/') + QString::fromStdString(name);
}

}  // namespace

std::optional<std::string> settingsStorePath() {
    const std::optional<std::string> config = userConfigDir();
    if (!config) {
        return std::nullopt;
    }
    return *config + "/thrumbleworx/settings.ini";
}

void writeRegistryString(const std::string& key, const std::string& name,
                         const std::string& value) {
    const std::optional<std::string> path = settingsStorePath();
    if (!path) {
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ignored);
    // The file is named explicitly: QSettings would otherwise fix the configuration folder at
    // its first use in the process and never look at XDG_CONFIG_HOME again.
    QSettings store(QString::fromStdString(*path), QSettings::IniFormat);
    store.setValue(settingsKey(key, name), QString::fromStdString(value));
    store.sync();
}

std::string readRegistryString(const std::string& key, const std::string& name) {
    const std::optional<std::string> path = settingsStorePath();
    if (!path) {
        return {};
    }
    const QSettings store(QString::fromStdString(*path), QSettings::IniFormat);
    if (store.status() != QSettings::NoError) {
        return {};
    }
    // A value the store does not read as one string (a list, a damaged line) has no text.
    return store.value(settingsKey(key, name)).toString().toStdString();
}

}  // namespace platform
