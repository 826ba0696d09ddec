#pragma once

#include "http_service.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>

namespace velmora::server {

// The parser of one request as every connection reads it.
using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Sets the server's limits on a fresh parser: the head, and the body (chunked ones included).
void limitRequestParser(RequestParser& parser, const HttpService::Options& options);

// The request as the dispatch sees it, from a parser whose head is read: the method, the path
// percent-decoded and without its query, every header in order, and the caller's address. Without
// the body, which requestWithBody() moves in once the parser is done.
HttpRequest requestHead(const RequestParser& parser, const std::string& remoteAddress);
HttpRequest requestWithBody(RequestParser& parser, const std::string& remoteAddress);

// The caller's address as text; a v4 address mapped into v6 is given in its v4 form.
std::string addressText(const boost::asio::ip::address& address);

} // namespace velmora::server
