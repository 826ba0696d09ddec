#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>

namespace velmora {

// GET of an http:// or https:// address with deliberate time-outs; throws RemoteError
// (Transport) when the request fails or the answer is not 200.
QByteArray httpGet(const QString& url, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout);

// What a download brought: the status, the announced length (-1 when the answer had none), the
// headers, how many body bytes were handed to the sink, and why the body broke off if it did.
struct HttpDownload {
    int status = 0;
    qint64 announcedLength = -1;
    qint64 received = 0;
    QString failure;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The first header of that name, in any case; empty when there is none.
    QByteArray header(const char* name) const;
};

// GET of an http:// or https:// address, following redirects (never from https to http). The
// body of a 200 answer goes to `sink` piece by piece (returning false stops the transfer); other
// answers are not handed over. `progress` gets
// the bytes received and the announced length (0 when unknown) after every piece. Throws
// RemoteError (Transport) when no answer came; a body that breaks off is told in `failure`.
HttpDownload httpDownload(const QString& url, std::chrono::milliseconds connectTimeout,
                          std::chrono::milliseconds readTimeout, const QList<QPair<QByteArray, QByteArray>>& headers,
                          const std::function<bool(const char* data, qint64 size)>& sink,
                          const std::function<void(qint64 received, qint64 total)>& progress);

} // namespace velmora
