#pragma once
// A forward HTTP proxy on 127.0.0.1 for tests, which answers every request itself: 200 with the
// body "via proxy". A request sent through a proxy names the absolute address in its request
// line, so requests() holds e.g. "GET http://127.0.0.1:8123/software/versie.txt".

#include "support/http/LoopbackHttpServer.h"

namespace kolva::test {

class LoopbackHttpProxy : public LoopbackHttpServer {
public:
    LoopbackHttpProxy() : LoopbackHttpServer(HttpAnswer::Status(200, "OK", "via proxy")) {}
};

} // namespace kolva::test
