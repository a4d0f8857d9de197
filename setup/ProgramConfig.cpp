#include "ProgramConfig.h"

#include <QSettings>
#include <QString>

#include "platform/fs/Fs.h"

namespace orv {

ProgramConfig ProgramConfig::Load(const std::string& programFolder) {
    ProgramConfig c;
    std::string path = fs::Join(programFolder, FileName());
    if (fs::FileExists(path)) {
        QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
        bool ok = false;
        int shift = ini.value("General/PasswordShift", c.passwordShift).toInt(&ok);
        if (ok && shift >= -32768 && shift <= 32767) c.passwordShift = static_cast<std::int16_t>(shift);
        c.appVersionBaseUrl = ini.value("General/AppVersionBaseUrl").toString().toStdString();
        ini.beginGroup("DriveMap");
        for (const QString& key : ini.childKeys())
            c.driveMap[key.toUpper().toStdString() + ":"] = ini.value(key).toString().toStdString();
        ini.endGroup();
    }
    fs::SetDriveMap(c.driveMap);
    return c;
}

}  // namespace orv
