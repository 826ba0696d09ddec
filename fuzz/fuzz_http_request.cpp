// Reads requests from arbitrary bytes the way a connection of the server does: the server's
// parser and limits, the head first and then the body, kept-alive requests one after another from
// the same buffer, and each one turned into the request the dispatch sees and answered. The first
// byte chooses the caller's address (the next 4 or 16 bytes) and how many bytes each read of the
// connection delivers; the rest is what the caller sends. The answers come from a service over an
// empty database without methods, so nothing is written.
#include "server_fixture.h"

#include "server/db/storage.h"
#include "server/http/http_request_reader.h"
#include "server/http/http_service.h"
#include "server/methods/method_table.h"
#include "wire/wire_codec.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

using namespace velmora;
using namespace velmora::server;

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr int kMostRequests = 8; // per connection

// A connection's incoming bytes, delivered `step` bytes per read (0: all that fit), then its end.
class ByteStream {
public:
    ByteStream(const uint8_t* data, size_t size, size_t step)
        : m_data(data)
        , m_left(size)
        , m_step(step)
    {
    }

    template <class Buffers> size_t read_some(const Buffers& buffers, beast::error_code& ec)
    {
        if (m_left == 0) {
            ec = net::error::eof;
            return 0;
        }
        ec = {};
        size_t wanted = m_step == 0 ? m_left : std::min(m_step, m_left);
        size_t given = 0;
        for (const net::mutable_buffer buffer : beast::buffers_range_ref(buffers)) {
            const size_t n = std::min(wanted - given, buffer.size());
            std::memcpy(buffer.data(), m_data + given, n);
            given += n;
            if (given == wanted)
                break;
        }
        m_data += given;
        m_left -= given;
        return given;
    }
    template <class Buffers> size_t read_some(const Buffers& buffers)
    {
        beast::error_code ec;
        const size_t n = read_some(buffers, ec);
        if (ec)
            throw beast::system_error(ec);
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_left;
    size_t m_step;
};

struct Service {
    Service()
        : storage(fuzz::scratchFolder("http"))
    {
        options.threads = 1;
        options.ioThreads = 1;
        service = std::make_unique<HttpService>(storage, methods, options);
    }
    Storage storage;
    MethodTable methods;
    HttpService::Options options;
    std::unique_ptr<HttpService> service;
};

Service* service = nullptr;

// The caller's address from the input: v4, v6 or v4 mapped into v6. Nothing when the input is
// too short.
std::optional<net::ip::address> callerAddress(uint8_t form, const uint8_t*& data, size_t& size)
{
    const size_t length = form % 3 == 1 ? 16 : 4;
    if (size < length)
        return std::nullopt;
    net::ip::address address;
    if (length == 16) {
        net::ip::address_v6::bytes_type bytes;
        std::memcpy(bytes.data(), data, 16);
        address = net::ip::address_v6(bytes);
    } else {
        net::ip::address_v4::bytes_type bytes;
        std::memcpy(bytes.data(), data, 4);
        const net::ip::address_v4 v4(bytes);
        address = form % 3 == 0 ? net::ip::address(v4) : net::ip::make_address_v6(net::ip::v4_mapped, v4);
    }
    data += length;
    size -= length;
    return address;
}

void checkRequest(const HttpRequest& request, const std::string& address)
{
    if (request.remoteAddress != QString::fromStdString(address))
        fuzz::fail(QStringLiteral("the caller's address changed on the way"));
    if (request.method.isEmpty())
        fuzz::fail(QStringLiteral("a request without a method was accepted"));
}

void checkReply(const HttpReply& reply)
{
    if (reply.status < 200 || reply.status > 599 || reply.status == 500)
        fuzz::fail(QStringLiteral("answered %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.body)));
    if (reply.status >= 400 && !wire::decodeError(reply.body))
        fuzz::fail(QStringLiteral("%1 without the error form").arg(reply.status));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startServerQt();
    service = new Service; // never destroyed, like Qt
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t form = data[0];
    ++data;
    --size;
    const auto address = callerAddress(form, data, size);
    if (!address)
        return 0;
    const std::string caller = addressText(*address);
    if (address->is_v6() && address->to_v6().is_v4_mapped() && caller.find(':') != std::string::npos)
        fuzz::fail(QStringLiteral("a mapped v4 address kept its v6 form: %1").arg(QString::fromStdString(caller)));

    const HttpService::Options& options = service->options;
    ByteStream stream(data, size, form / 3 % 17 * 7);
    beast::flat_buffer buffer(options.maxHeaderBytes + 64 * 1024);
    for (int i = 0; i < kMostRequests; ++i) {
        RequestParser parser;
        limitRequestParser(parser, options);
        beast::error_code ec;
        http::read_header(stream, buffer, parser, ec);
        if (!ec && !parser.is_done())
            http::read(stream, buffer, parser, ec);
        if (ec) {
            // A refusal names the request when its head was read.
            if (parser.is_header_done())
                checkRequest(requestHead(parser, caller), caller);
            return 0;
        }
        const auto length = parser.content_length();
        if (length && *length > options.maxBodyBytes)
            fuzz::fail(QStringLiteral("a body over the limit was read"));
        if (parser.get().body().size() > options.maxBodyBytes)
            fuzz::fail(QStringLiteral("a chunked body over the limit was read"));
        const bool keepAlive = parser.get().keep_alive();
        const HttpRequest request = requestWithBody(parser, caller);
        checkRequest(request, caller);
        if (request.body.size() != static_cast<qsizetype>(parser.get().body().size()))
            fuzz::fail(QStringLiteral("the body changed on the way"));
        checkReply(service->service->answer(request));
        if (!keepAlive)
            return 0;
    }
    return 0;
}
