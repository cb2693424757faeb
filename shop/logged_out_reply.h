#pragma once

struct HttpResult;

// Whether the outcome of a service call means that the marketplace no longer accepts the session
// the call carried. It does when either
//  - the chain of redirects ended on a host other than the one the call was made to (the
//    marketplace sends a session it refuses to its login host), whether or not that last exchange
//    succeeded; or
//  - a reply arrived with status 200 to 299, 401 or 403, and its body begins, after any
//    whitespace and a UTF-8 byte-order mark, with "<": an HTML page (the login page) where the
//    service answers with JSON. The content type is not looked at, as the service labels its
//    JSON as text/html too.
// Anything else is not: a failed exchange on the service's own host (unreachable, timed out, too
// many redirects), a page with any other status (a broken service), an empty body, or JSON with
// any content (a refused send, an error code).
bool reply_means_logged_out(const HttpResult& result);
