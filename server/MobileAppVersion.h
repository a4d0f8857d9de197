#pragma once
#include <string>

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace orv {

class Clock;

// The current app versions that every sign-in answer carries, learnt once at start-up from
// MobileAppVersion.txt: downloaded from the configured base address, or taken from the copy
// in the program folder when the web server answers with an error status.
class MobileAppVersion : public QObject {
    Q_OBJECT
public:
    MobileAppVersion(const Clock& clock, QObject* parent = nullptr);
    ~MobileAppVersion() override;

    std::string cAndroidVersion;
    std::string ciOSVersion;

    // Starts the download; Finished follows once, with the error box's text when it failed
    // (the versions then keep what they held).
    void GetMobileAppVersion(const QString& baseUrl, const std::string& programFolder);

    // The download address for a base address at the given time of day.
    static QString DownloadAddress(const QString& baseUrl, double now);
    static std::string CacheFile(const std::string& programFolder);
    // Sets the versions from the file's text; a version line without "=" raises error 9
    // after the earlier lines have taken effect.
    void ApplyVersionText(const std::string& text);

    static constexpr int kTransferTimeoutMs = 20000;

signals:
    void Finished(const QString& errorText);

private:
    void OnReply(QNetworkReply* reply, const std::string& programFolder);

    const Clock& clock_;
    QNetworkAccessManager* network_;
};

}  // namespace orv
