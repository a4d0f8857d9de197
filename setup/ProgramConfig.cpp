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
        // QSettings files the keys of a [General] section at the top level.
        auto general = [&ini](const QString& key) {
            const QVariant top = ini.value(key);
            return top.isValid() ? top : ini.value("General/" + key);
        };
        bool ok = false;
        const QVariant shiftValue = general("PasswordShift");
        int shift = shiftValue.isValid() ? shiftValue.toInt(&ok) : 0;
        if (ok && shift >= -32768 && shift <= 32767) c.passwordShift = static_cast<std::int16_t>(shift);
        c.appVersionBaseUrl = general("AppVersionBaseUrl").toString().toStdString();
        const qulonglong bound = general("RequestLogWaitingBound").toULongLong(&ok);
        if (ok && bound > 0) c.requestLogWaitingBound = static_cast<std::size_t>(bound);
        ini.beginGroup("DriveMap");
        for (const QString& key : ini.childKeys())
            c.driveMap[key.toUpper().toStdString() + ":"] = ini.value(key).toString().toStdString();
        ini.endGroup();
    }
    fs::SetDriveMap(c.driveMap);
    return c;
}

}  // namespace orv
