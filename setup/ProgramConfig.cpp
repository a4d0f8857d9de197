#include "ProgramConfig.h"

#include <QSettings>
#include <QString>

#include "platform/fs/Fs.h"

namespace orv {

namespace {

// Digits only, without a sign, a unit or an exponent, within the bounds.
std::optional<std::size_t> WaitingBound(const std::string& text) {
    if (text.empty() || text.size() > 13) return std::nullopt;
    std::size_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(ch - '0');
    }
    if (value < 1 || value > ProgramConfig::kMaxWaitingBound) return std::nullopt;
    return value;
}

}  // namespace

ProgramConfig ProgramConfig::Load(const std::string& programFolder, std::size_t defaultBound) {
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
        const QVariant boundValue = general("RequestLogWaitingBound");
        if (boundValue.isValid()) {
            // A list is what the INI format makes of a value with commas.
            const QString text = (boundValue.typeId() == QMetaType::QStringList ? boundValue.toStringList().join(',')
                                                                                 : boundValue.toString())
                                     .trimmed();
            const std::optional<std::size_t> bound = WaitingBound(text.toStdString());
            if (bound) {
                c.requestLogWaitingBound = bound;
            } else {
                // The value is shown as far as a line allows: it may be anything.
                std::string shown = text.left(40).toStdString();
                if (text.size() > 40) shown += "...";
                c.requestLogWaitingBoundProblem =
                    "RequestLogWaitingBound=" + shown + " in " + path + " is not a number of bytes from 1 to " +
                    std::to_string(kMaxWaitingBound) + "; " + std::to_string(defaultBound) + " bytes are used.";
            }
        }
        ini.beginGroup("DriveMap");
        for (const QString& key : ini.childKeys())
            c.driveMap[key.toUpper().toStdString() + ":"] = ini.value(key).toString().toStdString();
        ini.endGroup();
    }
    fs::SetDriveMap(c.driveMap);
    return c;
}

}  // namespace orv
