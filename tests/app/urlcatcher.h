#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

namespace kepaprs::testing {

// Takes the addresses the desktop would have opened in a browser (QDesktopServices::setUrlHandler
// calls a slot by name).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.push_back(url); }
};

} // namespace kepaprs::testing
