/*
 * Checks remote calls against their catalogue declarations, runs the registered handler and turns
 * failures into a CallError carrying an HTTP status. MethodTable::call finds the catalogue entry,
 * validates the parameters with checkParameters, looks up the handler, applies authorize with the
 * session token and idle limit, then hands a CallContext to the handler and checks what it returns
 * with checkAnswer. Handlers read their arguments through CallContext, whose converters report a
 * mismatch as a 400. A CallError keeps its status wherever it is raised, while storage and other
 * std::exception failures become 500s whose detail goes only to the log.
 */
#include "method_table.h"

#include "server/db/storage.h"
#include "server/server_log.h"

#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace velmora::server {

namespace {

// Puts a declared kind into words for the 400 and 500 messages; a record kind names its record
// type, and a value outside the enum gives an empty text.
QString kindText(const Parametre& p)
{
    switch (p.tip) {
    case DegerTipi::Metin:
        return QStringLiteral("metin");
    case DegerTipi::Tamsayi:
        return QStringLiteral("32 bitlik tam sayı");
    case DegerTipi::Tamsayi64:
        return QStringLiteral("64 bitlik tam sayı");
    case DegerTipi::Ondalik:
        return QStringLiteral("sayı");
    case DegerTipi::Mantiksal:
        return QStringLiteral("mantıksal değer");
    case DegerTipi::Kayit:
        return QStringLiteral("%1 kaydı ya da null").arg(QLatin1String(p.kayitTipi));
    case DegerTipi::Okuyucu:
    case DegerTipi::Paket:
        return QStringLiteral("tablo");
    case DegerTipi::Akis:
        return QStringLiteral("akış");
    case DegerTipi::Yok:
        return QStringLiteral("null");
    }
    return {};
}

// Whether `value` has the kind that `p` declares. Tables are checked for their shape only.
bool hasKind(const QJsonValue& value, const Parametre& p)
{
    // The parameter name goes to the converters only for their error text; their results are
    // dropped, because all that matters here is whether they throw.
    const QString what = QLatin1String(p.ad);
    try {
        switch (p.tip) {
        case DegerTipi::Metin:
            wire::toText(value, what);
            return true;
        case DegerTipi::Tamsayi:
            wire::toInt32(value, what);
            return true;
        case DegerTipi::Tamsayi64:
            wire::toInt64(value, what);
            return true;
        case DegerTipi::Ondalik:
            wire::toDouble(value, what);
            return true;
        case DegerTipi::Mantiksal:
            wire::toBool(value, what);
            return true;
        case DegerTipi::Kayit:
            wire::decodeRecord(value, QLatin1String(p.kayitTipi));
            return true;
        case DegerTipi::Okuyucu:
        case DegerTipi::Paket: {
            // toObject gives an empty object for a non-object, so the isObject test is what
            // rejects it; an object passes when its columns and rows members are arrays, whatever
            // they hold.
            const QJsonObject table = value.toObject();
            return value.isObject() && table.value(QStringLiteral("columns")).isArray() &&
                   table.value(QStringLiteral("rows")).isArray();
        }
        case DegerTipi::Yok:
            return value.isNull() || value.isUndefined();
        // No JSON value matches a stream kind, so a parameter or output declared as a stream
        // always fails this check.
        case DegerTipi::Akis:
            return false;
        }
    } catch (const WireError&) {
        return false;
    }
    return false;
}

QString methodText(const UzakYontem& method)
{
    return QStringLiteral("TServerMethods1.%1").arg(QLatin1String(method.ad));
}

CallError brokenAnswer(const UzakYontem& method, const QString& problem)
{
    // Status 500 with class InternalError, because a handler answer that breaks its declaration is
    // the server's fault, not the caller's.
    return CallError(
        500, QStringLiteral("InternalError"),
        QStringLiteral("Sunucu hatası: %1 cevabı bildirimine uymuyor (%2)").arg(methodText(method), problem));
}

void checkOutputs(const UzakYontem& method, const QJsonArray& outputs)
{
    // The count is checked before any kind, so a missing output is reported as a count mismatch;
    // after that, the first output of the wrong kind throws.
    if (outputs.size() != method.ciktilar.size())
        throw brokenAnswer(
            method, QStringLiteral("%1 çıkış parametresi yerine %2").arg(method.ciktilar.size()).arg(outputs.size()));
    for (int i = 0; i < outputs.size(); ++i) {
        if (!hasKind(outputs.at(i), method.ciktilar[i]))
            throw brokenAnswer(
                method,
                QStringLiteral("%1 %2 olmalı").arg(QLatin1String(method.ciktilar[i].ad), kindText(method.ciktilar[i])));
    }
}

void checkAnswer(const UzakYontem& method, const MethodAnswer& answer)
{
    // A stream answer is required exactly when the declared result kind is Akis; a mismatch in
    // either direction is a 500.
    const bool isStream = std::holds_alternative<StreamAnswer>(answer);
    if (isStream != (method.sonuc.tip == DegerTipi::Akis))
        throw brokenAnswer(method,
                           isStream ? QStringLiteral("akış beklenmiyordu") : QStringLiteral("akış bekleniyordu"));
    if (isStream) {
        checkOutputs(method, std::get<StreamAnswer>(answer).outputs);
        return;
    }
    const CallAnswer& call = std::get<CallAnswer>(answer);
    // A written result is a table from the answer writer.
    const bool writtenTable =
        !call.resultJson.isEmpty() && (method.sonuc.tip == DegerTipi::Okuyucu || method.sonuc.tip == DegerTipi::Paket);
    // A non-empty resultJson is accepted only for a table result and is not inspected further;
    // otherwise the result value itself must have the declared kind. E.g. resultJson set on a
    // method declared Metin throws, while an empty resultJson on a Paket method needs a result
    // object with columns and rows arrays.
    if (!call.resultJson.isEmpty() ? !writtenTable : !hasKind(call.result, method.sonuc))
        throw brokenAnswer(method, QStringLiteral("sonuç %1 olmalı").arg(kindText(method.sonuc)));
    checkOutputs(method, call.outputs);
}

// Whether every text in `value` is valid UTF-16: a lone surrogate is no character.
bool validUnicode(const QJsonValue& value)
{
    // Strings are checked directly, arrays and objects are walked recursively including object
    // keys, and numbers, booleans and null always pass.
    if (value.isString())
        return QStringView(value.toString()).isValidUtf16();
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return validUnicode(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!QStringView(it.key()).isValidUtf16() || !validUnicode(it.value()))
                return false;
        }
    }
    return true;
}

// A failure inside the server: the detail goes to the log, the caller learns only that it failed.
CallError internalFailure(const UzakYontem& method, const QString& errorClass, const QString& detail)
{
    // Only the log gets the detail; the message returned is the same for every failure of this
    // method, and errorClass is the only hint of the kind of failure.
    writeLogLine(QStringLiteral("%1: %2").arg(methodText(method), detail));
    return CallError(
        500, errorClass,
        QStringLiteral("Sunucu hatası: %1 tamamlanamadı; ayrıntı sunucunun kaydında").arg(methodText(method)));
}

} // namespace

// The message is stored in runtime_error as UTF-8 and message() decodes it back, so non-ASCII text
// survives the round trip through what().
CallError::CallError(int status, const QString& errorClass, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_status(status)
    , m_class(errorClass)
{
}

CallError CallError::badRequest(const QString& message)
{
    return CallError(400, QStringLiteral("BadRequest"), message);
}

void checkParameters(const UzakYontem& method, const QJsonArray& params)
{
    // The count is checked before any value and the values in order, so only the first problem is
    // reported; ordinals in the messages start at 0.
    if (params.size() != method.girdiler.size())
        throw CallError::badRequest(QStringLiteral("%1 %2 parametre bekler, %3 geldi")
                                        .arg(methodText(method))
                                        .arg(method.girdiler.size())
                                        .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const Parametre& p = method.girdiler[i];
        // Unicode is checked before kind, so a text holding a lone surrogate is reported as
        // invalid Unicode even when its kind is right.
        if (!validUnicode(params.at(i)))
            throw CallError::badRequest(QStringLiteral("%1: %2. parametre (%3) geçerli bir Unicode metin değil")
                                            .arg(methodText(method))
                                            .arg(i)
                                            .arg(QLatin1String(p.ad)));
        if (!hasKind(params.at(i), p))
            throw CallError::badRequest(QStringLiteral("%1: %2. parametre (%3) %4 olmalı")
                                            .arg(methodText(method))
                                            .arg(i)
                                            .arg(QLatin1String(p.ad), kindText(p)));
    }
}

// The method, the params and the storage are kept by reference, so a context is valid only while
// they outlive it; call builds it as a temporary for a single handler run.
CallContext::CallContext(const UzakYontem& method, const QJsonArray& params, Storage& storage, QString remoteAddress,
                         QString sessionToken, std::optional<SessionUser> sessionUser)
    : m_method(method)
    , m_params(params)
    , m_storage(storage)
    , m_remoteAddress(std::move(remoteAddress))
    , m_sessionToken(std::move(sessionToken))
    , m_sessionUser(std::move(sessionUser))
{
}

QString CallContext::parameterText(int ordinal, const QString& problem) const
{
    // An ordinal past the declared inputs gives an empty name instead of indexing out of range.
    const QString name = ordinal < m_method.girdiler.size() ? QLatin1String(m_method.girdiler[ordinal].ad) : QString();
    return QStringLiteral("%1: %2. parametre (%3): %4").arg(methodText(m_method)).arg(ordinal).arg(name, problem);
}

template <class F> auto CallContext::take(int ordinal, F&& convert) const
{
    try {
        // The converter gets the value and the declared name of the parameter at this ordinal; a
        // WireError it throws becomes a 400 naming that ordinal and parameter.
        return convert(m_params.at(ordinal), QLatin1String(m_method.girdiler.value(ordinal).ad));
    } catch (const WireError& e) {
        throw CallError::badRequest(parameterText(ordinal, e.message()));
    }
}

QString CallContext::text(int ordinal) const
{
    return take(ordinal, wire::toText);
}
qint32 CallContext::int32(int ordinal) const
{
    return take(ordinal, wire::toInt32);
}
qint64 CallContext::int64(int ordinal) const
{
    return take(ordinal, wire::toInt64);
}
double CallContext::number(int ordinal) const
{
    return take(ordinal, wire::toDouble);
}
bool CallContext::boolean(int ordinal) const
{
    return take(ordinal, wire::toBool);
}

void MethodTable::add(const QString& name, MethodHandler handler)
{
    // Both checks throw std::logic_error, since a name missing from the catalogue or a second
    // handler for the same name is a setup mistake, not a client error.
    if (!uzakYontemBul(name))
        throw std::logic_error("method not in the catalogue: " + name.toStdString());
    if (m_handlers.contains(name))
        throw std::logic_error("method added twice: " + name.toStdString());
    m_handlers.insert(name, std::move(handler));
}

QStringList MethodTable::names() const
{
    // QHash keys come in no fixed order, so they are sorted to give a stable list.
    QStringList list = m_handlers.keys();
    std::sort(list.begin(), list.end());
    return list;
}

MethodAnswer MethodTable::call(const QString& name, const QJsonArray& params, Storage& storage,
                               const QString& remoteAddress, const QString& sessionToken) const
{
    // The checks run in a fixed order: an unknown name is a 404 before its parameters are looked
    // at, and bad parameters are a 400 even for a catalogue method with no handler, which becomes
    // a 501 only once they pass.
    const UzakYontem* method = uzakYontemBul(name);
    if (!method)
        throw CallError(404, QStringLiteral("UnknownMethod"),
                        QStringLiteral("Bilinmeyen yöntem: TServerMethods1.%1").arg(name));
    checkParameters(*method, params);
    const auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.constEnd())
        throw CallError(501, QStringLiteral("NotImplemented"),
                        QStringLiteral("TServerMethods1.%1 bu sunucuda henüz yok").arg(name));
    try {
        // authorize runs inside the try so that its CallErrors pass through unchanged; the user it
        // returns is moved into the handler's context.
        auto user = authorize(storage, *method, params, sessionToken, m_idleLimit);
        MethodAnswer answer =
            (*handler)(CallContext(*method, params, storage, remoteAddress, sessionToken, std::move(user)));
        checkAnswer(*method, answer);
        return answer;
    } catch (const CallError&) {
        // CallError derives from std::runtime_error, so without this rethrow the last catch would
        // turn a deliberate status such as 404 or 400 into a 500 InternalError.
        throw;
    } catch (const StorageError& e) {
        // Storage failures are reported with class StorageError and everything else with
        // InternalError; in both cases the detail goes only to the log.
        throw internalFailure(*method, QStringLiteral("StorageError"), e.message());
    } catch (const std::exception& e) {
        throw internalFailure(*method, QStringLiteral("InternalError"), QString::fromUtf8(e.what()));
    }
}

} // namespace velmora::server
