/*
 * Fetches MobileAppVersion.txt over HTTP with the time of day as a query value, or reads the saved
 * copy from the program folder when the server answers with a status other than 200. It then
 * parses the ANDROIDVERSION and IOSVERSION lines into the two version fields. GetMobileAppVersion
 * only starts the request. OnReply handles the answer, saves a complete 200 body, and emits
 * Finished exactly once, with empty text on success.
 */
#include "MobileAppVersion.h"

#include <cctype>
#include <cmath>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "setup/Clock.h"
#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "platform/fs/Fs.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Trim.h"

namespace orv {

namespace {

constexpr long kHttpRequestFailed = 1100;  // plus the network error code

std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

MobileAppVersion::MobileAppVersion(const Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), network_(new QNetworkAccessManager(this)) {}

MobileAppVersion::~MobileAppVersion() = default;

QString MobileAppVersion::DownloadAddress(const QString& baseUrl, double now) {
    // Scales the time of day by 86400 and rounds it to hundredths of a second, so 0.25 gives
    // 21600.
    const double secondsSinceMidnight = std::round(TimeOfDay(now) * 86400.0 * 100.0) / 100.0;
    return baseUrl + "/MobileAppVersion.txt?nocache=" + QString::fromStdString(FormatDouble(secondsSinceMidnight));
}

std::string MobileAppVersion::CacheFile(const std::string& programFolder) {
    return fs::Join(programFolder, "MobileAppVersion.txt");
}

void MobileAppVersion::ApplyVersionText(const std::string& text) {
    // Lines end in CR LF; a file written with bare line feeds is read the same way.
    const std::string whole = Trim(text);
    // The <= lets the last line, which has no newline after it, be read; an empty text gives one
    // empty line, which is skipped.
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('\n', start);
        if (end == std::string::npos) end = whole.size();
        std::string line = whole.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        line = Trim(line);
        if (line.empty()) continue;
        const auto eq = line.find('=');
        const std::string key = Upper(Trim(line.substr(0, eq)));
        // Keys match regardless of case, and lines with any other key are ignored, even without
        // '='.
        std::string* target = key == "ANDROIDVERSION" ? &cAndroidVersion : key == "IOSVERSION" ? &ciOSVersion : nullptr;
        if (!target) continue;
        // Only a line whose whole text is one of the two keys reaches this, since without '=' the
        // key is the entire line.
        if (eq == std::string::npos) throw RuntimeError(err::SubscriptOutOfRange, "Subscript out of range");
        // The value stops at a second '=', so "AndroidVersion=1.2=x" gives "1.2".
        const auto eq2 = line.find('=', eq + 1);
        *target = Trim(line.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1));
    }
}

void MobileAppVersion::GetMobileAppVersion(const QString& baseUrl, const std::string& programFolder) {
    QNetworkRequest request{QUrl(DownloadAddress(baseUrl, clock_.Now()))};
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    // programFolder is captured by value because the reply finishes long after this call returns.
    connect(reply, &QNetworkReply::finished, this, [this, reply, programFolder] { OnReply(reply, programFolder); });
}

void MobileAppVersion::OnReply(QNetworkReply* reply, const std::string& programFolder) {
    // deleteLater rather than delete, because the reply is still emitting finished.
    reply->deleteLater();
    QString errorText;
    try {
        // A reply with no HTTP status means no server answered at all, for example when the host
        // is unreachable.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A 200 whose body did not arrive whole (connection lost, time-out) is a failed
        // request: the partial text must not replace the cache.
        if (!status.isValid() || (status.toInt() == 200 && reply->error() != QNetworkReply::NoError))
            throw RuntimeError(kHttpRequestFailed + reply->error(), reply->errorString().toStdString());
        std::string text;
        if (status.toInt() == 200) {
            const QByteArray body = reply->readAll();
            // The body is read as Windows-1252, then stored and parsed as UTF-8.
            text = cp1252::ToUtf8(std::string(body.constData(), static_cast<std::size_t>(body.size())));
            fs::WriteText(CacheFile(programFolder), text);
        } else {
            // Any other status, for example 404, falls back to the copy saved by an earlier
            // successful download.
            text = fs::ReadText(CacheFile(programFolder));
        }
        ApplyVersionText(text);
    } catch (const RuntimeError& e) {
        // Network, file and parse failures all end here and become the text Finished carries.
        errorText = QString::fromStdString("Error getting mobile Version App file.\r\n" + NumberDash(DescribeError(e)));
    }
    emit Finished(errorText);
}

}  // namespace orv
